#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kw {

/// The default busy timeout of every SQLite connection: how long a write waits for another
/// process's write (another station on the same file) before it counts as failed.
inline constexpr int kSqliteBusyTimeoutMs = 5000;

/// A name no other connection of this process has, starting with prefix. A Qt SQL connection is used
/// only on the thread that made it; each thread's connections need names of their own.
QString NewConnectionName(const QString &prefix);

/// Opens path as the SQLite connection name (added here): WAL journal, so that readers do not block
/// the writer, and busyTimeoutMs for a write that meets another. An invalid error when open.
QSqlError OpenSqliteFile(const QString &name, const QString &path, int busyTimeoutMs);

/// Runs sql on db; the failure, or an invalid error.
QSqlError ExecSql(const QSqlDatabase &db, const QString &sql);

/// The driver's text of error, in one line.
QString SqlErrorText(const QSqlError &error);

/// Closes and forgets the connection name; its QSqlDatabase handles must be gone.
void RemoveConnection(const QString &name);

} // namespace kw
