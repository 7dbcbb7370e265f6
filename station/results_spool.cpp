#include "results_spool.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

namespace kw {

ResultsSpool::ResultsSpool(QString path, int busyTimeoutMs)
    : m_path(std::move(path)), m_busyTimeoutMs(busyTimeoutMs), m_name(NewConnectionName(QStringLiteral("kennwerk-spool")))
{
}

ResultsSpool::~ResultsSpool()
{
    close();
}

void ResultsSpool::close()
{
    m_open = false;
    RemoveConnection(m_name);
}

ResultsError ResultsSpool::open()
{
    close();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSqlError error = OpenSqliteFile(m_name, m_path, m_busyTimeoutMs);
    if (!error.isValid()) {
        // seq keeps the order records came in; AUTOINCREMENT never hands out a number again, so a
        // record spooled after others were forwarded still sorts after them.
        error = ExecSql(QSqlDatabase::database(m_name, false),
                        QStringLiteral("CREATE TABLE IF NOT EXISTS spooled_records ("
                                       " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                       " target TEXT NOT NULL, record_id TEXT NOT NULL, record TEXT NOT NULL,"
                                       " UNIQUE (target, record_id))"));
    }
    if (error.isValid()) {
        close();
        return {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), SqlErrorText(error)};
    }
    m_open = true;
    return {};
}

ResultsError ResultsSpool::append(const QString &target, const QList<ResultRecord> &records)
{
    auto failed = [this](const QSqlError &error) {
        return ResultsError{ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), SqlErrorText(error)};
    };
    if (!m_open)
        return {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), {}};
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (const QSqlError error = ExecSql(db, QStringLiteral("BEGIN IMMEDIATE")); error.isValid())
        return failed(error);
    QSqlQuery query(db);
    auto fail = [&](const QSqlError &error) {
        query.finish();
        ExecSql(db, QStringLiteral("ROLLBACK"));
        return failed(error);
    };
    if (!query.prepare(QStringLiteral("INSERT INTO spooled_records (target, record_id, record) VALUES (?, ?, ?)"
                                      " ON CONFLICT (target, record_id) DO NOTHING")))
        return fail(query.lastError());
    for (const ResultRecord &record : records) {
        query.bindValue(0, target);
        query.bindValue(1, record.id.toString(QUuid::WithoutBraces));
        query.bindValue(2, QString::fromUtf8(QJsonDocument(ResultRecordToJson(record)).toJson(QJsonDocument::Compact)));
        if (!query.exec())
            return fail(query.lastError());
    }
    query.finish();
    if (const QSqlError error = ExecSql(db, QStringLiteral("COMMIT")); error.isValid())
        return fail(error);
    return {};
}

SpoolBatch ResultsSpool::next(const QString &target, qint64 afterSeq, int count) const
{
    SpoolBatch batch;
    batch.lastSeq = afterSeq;
    if (!m_open) {
        batch.error = {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), {}};
        return batch;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT seq, record FROM spooled_records WHERE target = ? AND seq > ? ORDER BY seq LIMIT ?"));
    query.bindValue(0, target);
    query.bindValue(1, afterSeq);
    query.bindValue(2, count);
    if (!query.exec()) {
        batch.error = {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), SqlErrorText(query.lastError())};
        return batch;
    }
    while (query.next()) {
        batch.lastSeq = query.value(0).toLongLong();
        const std::optional<ResultRecord> record =
            ResultRecordFromJson(QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object());
        if (record)
            batch.records << SpooledRecord{batch.lastSeq, *record};
        else
            ++batch.unreadable;
    }
    return batch;
}

ResultsError ResultsSpool::remove(const QList<qint64> &seqs)
{
    auto failed = [this](const QSqlError &error) {
        return ResultsError{ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), SqlErrorText(error)};
    };
    if (!m_open)
        return {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), {}};
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (const QSqlError error = ExecSql(db, QStringLiteral("BEGIN IMMEDIATE")); error.isValid())
        return failed(error);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM spooled_records WHERE seq = ?"));
    for (const qint64 seq : seqs) {
        query.bindValue(0, seq);
        if (!query.exec()) {
            const QSqlError error = query.lastError();
            query.finish();
            ExecSql(db, QStringLiteral("ROLLBACK"));
            return failed(error);
        }
    }
    query.finish();
    if (const QSqlError error = ExecSql(db, QStringLiteral("COMMIT")); error.isValid()) {
        ExecSql(db, QStringLiteral("ROLLBACK"));
        return failed(error);
    }
    return {};
}

qint64 ResultsSpool::countWhere(const QString &condition, const QString &target) const
{
    if (!m_open)
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM spooled_records WHERE %1").arg(condition));
    query.bindValue(0, target);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

qint64 ResultsSpool::count(const QString &target) const
{
    return countWhere(QStringLiteral("target = ?"), target);
}

qint64 ResultsSpool::countOthers(const QString &target) const
{
    return countWhere(QStringLiteral("target <> ?"), target);
}

} // namespace kw
