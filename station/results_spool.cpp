/*
 * Keeps result records and unfinished attempts in a local SQLite file with two tables:
 * spooled_records for what waits to be forwarded, open_attempts for what has begun but not ended.
 * open() has to succeed first; until then the other calls report a failure or -1. append(),
 * beginAttempt() and remove() each run inside transaction(), so a batch goes in or comes out
 * whole. A forwarding caller asks next() for a batch, commits it to the target, passes the seqs to
 * remove() and goes on from lastSeq.
 */
#include "results_spool.h"

#include "private_files.h"
#include "results_location.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

namespace kw {

namespace {

QString recordJson(const ResultRecord &record)
{
    return QString::fromUtf8(QJsonDocument(ResultRecordToJson(record)).toJson(QJsonDocument::Compact));
}

// Text that is not valid JSON gives an empty object here, not an error, so ResultRecordFromJson
// alone decides whether a record counts as readable.
std::optional<ResultRecord> recordFromJson(const QString &text)
{
    return ResultRecordFromJson(QJsonDocument::fromJson(text.toUtf8()).object());
}

} // namespace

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

ResultsError ResultsSpool::failed(const QSqlError &error) const
{
    return {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), error.isValid() ? SqlErrorText(error) : QString()};
}

ResultsError ResultsSpool::open()
{
    // Starting from a closed state lets a caller repeat open() on the same object after a failure.
    close();
    const QFileInfo file(m_path);
    if (file.exists() && !file.isFile())
        return {ResultsProblem::SpoolFailed, QDir::toNativeSeparators(m_path), QStringLiteral("not a regular file")};
    MakePrivateFolder(file.absolutePath());
    // Made before SQLite opens the path, because SQLite would create a missing file with its own
    // default permissions. An empty file is a valid new database.
    MakePrivateFileIfMissing(m_path);
    QSqlError error = OpenSqliteFile(m_name, m_path, m_busyTimeoutMs);
    {
        // db lives only in this block: Qt wants every handle on a connection gone before the
        // close() below removes it.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // A commit is on the disk when it returns: a record kept here survives a power cut.
        if (!error.isValid())
            error = ExecSql(db, QStringLiteral("PRAGMA synchronous = FULL"));
        // seq keeps the order records came in; AUTOINCREMENT never hands out a number again, so a
        // record spooled after others were forwarded still sorts after them.
        for (const char *sql : {"CREATE TABLE IF NOT EXISTS spooled_records ("
                                " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " target TEXT NOT NULL, record_id TEXT NOT NULL, record TEXT NOT NULL,"
                                " UNIQUE (target, record_id))",
                                "CREATE TABLE IF NOT EXISTS open_attempts ("
                                " record_id TEXT PRIMARY KEY, run TEXT NOT NULL, target TEXT NOT NULL, record TEXT NOT NULL)"}) {
            if (!error.isValid())
                error = ExecSql(db, QString::fromLatin1(sql));
        }
        if (!error.isValid())
            error = retagOldTargets(db);
    }
    if (error.isValid()) {
        const ResultsError failure = failed(error);
        close();
        return failure;
    }
    m_open = true;
    return {};
}

// Runs outside a transaction, each statement committing by itself. Cut short, it goes on at the
// next open(), since tags not yet changed still lack the db: prefix. A tag that does not parse as
// a location stays as it is.
QSqlError ResultsSpool::retagOldTargets(QSqlDatabase &db)
{
    // An older program tagged a record with its URL's text: the same database under another spelling
    // would never have forwarded it.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT DISTINCT target FROM spooled_records WHERE target NOT LIKE 'db:%'")))
        return query.lastError();
    QStringList old;
    while (query.next())
        old << query.value(0).toString();
    query.finish();
    for (const QString &target : std::as_const(old)) {
        const ParsedResultsLocation parsed = ParseResultsLocation(target);
        if (!parsed.location)
            continue;
        QSqlQuery update(db);
        // A record spooled under both spellings stays once, under the identity.
        update.prepare(QStringLiteral("UPDATE OR IGNORE spooled_records SET target = ? WHERE target = ?"));
        update.bindValue(0, parsed.location->identity());
        update.bindValue(1, target);
        if (!update.exec())
            return update.lastError();
        // What still has the old tag is what the UPDATE skipped. With seq 3 under the old text and
        // seq 7 under the identity for one record_id, 3 is skipped above and deleted here, and 7
        // remains.
        update.prepare(QStringLiteral("DELETE FROM spooled_records WHERE target = ?"));
        update.bindValue(0, target);
        if (!update.exec())
            return update.lastError();
    }
    return {};
}

// BEGIN IMMEDIATE takes the write lock up front, so waiting for another writer happens there and
// not halfway through work. work must return its first error and must not begin or end a
// transaction itself.
ResultsError ResultsSpool::transaction(const std::function<QSqlError(QSqlDatabase &)> &work)
{
    if (!m_open)
        return failed({});
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (const QSqlError error = ExecSql(db, QStringLiteral("BEGIN IMMEDIATE")); error.isValid())
        return failed(error);
    QSqlError error = work(db);
    if (!error.isValid())
        error = ExecSql(db, QStringLiteral("COMMIT"));
    if (error.isValid()) {
        // Also needed after a failed COMMIT, which can leave the transaction open and make the
        // next BEGIN fail. Its own result is dropped so that the first error is the one reported.
        ExecSql(db, QStringLiteral("ROLLBACK"));
        return failed(error);
    }
    return {};
}

ResultsError ResultsSpool::append(const QString &target, const QList<ResultRecord> &records)
{
    return transaction([&](QSqlDatabase &db) {
        QSqlQuery insert(db);
        QSqlQuery close(db);
        // Only a clash on (target, record_id) is passed over, and the row already there keeps its
        // seq and text.
        if (!insert.prepare(QStringLiteral("INSERT INTO spooled_records (target, record_id, record) VALUES (?, ?, ?)"
                                           " ON CONFLICT (target, record_id) DO NOTHING")))
            return insert.lastError();
        if (!close.prepare(QStringLiteral("DELETE FROM open_attempts WHERE record_id = ?")))
            return close.lastError();
        for (const ResultRecord &record : records) {
            const QString id = record.id.toString(QUuid::WithoutBraces);
            insert.bindValue(0, target);
            insert.bindValue(1, id);
            insert.bindValue(2, recordJson(record));
            if (!insert.exec())
                return insert.lastError();
            // In the same transaction as the insert: after a crash the unit is found as an open
            // attempt or as a spooled record, not as neither.
            close.bindValue(0, id);
            if (!close.exec())
                return close.lastError();
        }
        return QSqlError();
    });
}

ResultsError ResultsSpool::beginAttempt(const QString &target, const QString &run, const ResultRecord &record)
{
    return transaction([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // REPLACE deletes the old row and inserts a new one, so an id has one row, with the latest
        // run, target and content.
        if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO open_attempts (record_id, run, target, record) VALUES (?, ?, ?, ?)")))
            return query.lastError();
        query.bindValue(0, record.id.toString(QUuid::WithoutBraces));
        query.bindValue(1, run);
        query.bindValue(2, target);
        query.bindValue(3, recordJson(record));
        return query.exec() ? QSqlError() : query.lastError();
    });
}

// error is written only on a failure, so the caller has to pass it in cleared. Rows that cannot be
// read back are left out of the list and stay in the table.
QList<OpenAttempt> ResultsSpool::openAttempts(ResultsError *error) const
{
    QList<OpenAttempt> attempts;
    if (!m_open) {
        if (error)
            *error = failed({});
        return attempts;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT run, target, record FROM open_attempts ORDER BY rowid"))) {
        if (error)
            *error = failed(query.lastError());
        return attempts;
    }
    while (query.next()) {
        if (const std::optional<ResultRecord> record = recordFromJson(query.value(2).toString()))
            attempts << OpenAttempt{query.value(0).toString(), query.value(1).toString(), *record};
    }
    return attempts;
}

SpoolBatch ResultsSpool::next(const QString &target, qint64 afterSeq, int count) const
{
    SpoolBatch batch;
    // A batch whose lastSeq has not moved from afterSeq tells the caller that no rows are left.
    batch.lastSeq = afterSeq;
    if (!m_open) {
        batch.error = failed({});
        return batch;
    }
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT seq, record FROM spooled_records WHERE target = ? AND seq > ? ORDER BY seq LIMIT ?"));
    query.bindValue(0, target);
    query.bindValue(1, afterSeq);
    query.bindValue(2, count);
    if (!query.exec()) {
        batch.error = failed(query.lastError());
        return batch;
    }
    while (query.next()) {
        // Moves on for unreadable rows too, or a caller would fetch them again and again. With
        // rows 11, 14 and 15, afterSeq 10, count 2 and 14 unreadable, the batch holds 11, lastSeq
        // is 14 and unreadable is 1; the next call begins with 15.
        batch.lastSeq = query.value(0).toLongLong();
        if (const std::optional<ResultRecord> record = recordFromJson(query.value(1).toString()))
            batch.records << SpooledRecord{batch.lastSeq, *record};
        else
            ++batch.unreadable;
    }
    return batch;
}

ResultsError ResultsSpool::remove(const QList<qint64> &seqs)
{
    return transaction([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM spooled_records WHERE seq = ?"));
        for (const qint64 seq : seqs) {
            query.bindValue(0, seq);
            if (!query.exec())
                return query.lastError();
        }
        return QSqlError();
    });
}

// condition becomes part of the SQL text, so it must be a fixed string from the code with one
// placeholder, for target. -1 keeps a failure apart from a count of 0.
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
