#pragma once

#include "results_errors.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kw {

enum class ResultsBackend { Sqlite, Postgresql };

/// Where results are kept: an SQLite file, or a PostgreSQL database that a line of stations shares.
/// Never holds a password: libpq takes it from ~/.pgpass or PGPASSWORD.
struct ResultsLocation
{
    ResultsBackend backend = ResultsBackend::Sqlite;
    QString sqlitePath;         ///< absolute
    bool inDataFolder = false;  ///< the default file: its folder is made when it is missing
    QString host;               ///< a host name, or the folder of the server's Unix socket (starts with /)
    int port = -1;              ///< -1: libpq's default
    QString user;               ///< empty: libpq's default (the login name)
    QString database;
    QStringList connectOptions; ///< libpq keywords as "key=value", from the URL's query

    /// The location for messages, status lines and the spool: the absolute file, or the URL
    /// rebuilt from its parts (postgresql://user@host:port/db, postgresql://user@/db?host=/run/pg).
    QString shown() const;
    /// Which database it is, whatever the spelling of its URL (options, host=, default port and user
    /// written out or not): "db:sqlite:/abs/file" or "db:postgresql:USER@HOST:PORT/DB", with libpq's
    /// defaults filled in. The spool tags its records with it.
    QString identity() const;
};

struct ParsedResultsLocation
{
    std::optional<ResultsLocation> location;
    ResultsError error;
};

/// Reads a --results text: empty for the default file, "postgresql://[USER@][HOST][:PORT]/DB[?host=
/// SOCKETDIR&port=N&sslmode=…]" ("postgres://" too), "sqlite:FILE", "sqlite:///FILE" or a plain
/// path. A relative path is taken from the working folder. A password anywhere in the URL is refused.
ParsedResultsLocation ParseResultsLocation(const QString &text);

/// The folder of the user's data files of this program (QStandardPaths' AppDataLocation: on Linux
/// ~/.local/share/Kennwerk/Kennwerk, or under XDG_DATA_HOME).
QString ResultsDataFolder();
/// results.sqlite in ResultsDataFolder().
ResultsLocation DefaultResultsLocation();
/// results-spool.sqlite in ResultsDataFolder(): one spool for every target, each record tagged with
/// the target it waits for.
QString DefaultSpoolPath();

} // namespace kw
