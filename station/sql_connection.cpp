/*
 * Opens, names and closes Qt's named SQL connections, with one setup for SQLite files. Callers
 * pass the name around: made first, opened under it, removed by it last.
 */
#include "sql_connection.h"

#include <QAtomicInteger>
#include <QSqlQuery>

namespace kw {

QString NewConnectionName(const QString &prefix)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1-%2").arg(prefix).arg(++counter);
}

QSqlError OpenSqliteFile(const QString &name, const QString &path, int busyTimeoutMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // Qt reads connect options only while opening, so they are set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        return db.lastError();
    QSqlQuery journal(db);
    if (!journal.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return journal.lastError();
    // A file on a filesystem without shared memory keeps its old journal: slower, not wrong.
    return {};
}

QSqlError ExecSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) ? QSqlError() : query.lastError();
}

QString SqlErrorText(const QSqlError &error)
{
    QString text = error.text().simplified();
    return text.isEmpty() ? error.nativeErrorCode() : text;
}

void RemoveConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    // With false, a closed connection is not reopened just to be closed; the temporary handle is
    // gone before removeDatabase().
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

} // namespace kw
