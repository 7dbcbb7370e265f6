#pragma once

// The test PostgreSQL servers that CTest's fixture starts (test_postgres.cmake, test_postgres.sh).
// A test that needs one and finds none fails: a PostgreSQL test is never skipped.

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace kw::test {

enum class PostgresServer {
    Shared, ///< never stopped
    Outage, ///< stopped and started by tests that hold its lock
};

/// The server's URL from the environment, or empty (and *why) when it is not set.
inline QString postgresServerUrl(PostgresServer server, QString *why)
{
    const char *variable = server == PostgresServer::Shared ? "KENNWERK_TEST_PG" : "KENNWERK_TEST_PG_OUTAGE";
    const QString url = qEnvironmentVariable(variable);
    if (url.isEmpty())
        *why = QStringLiteral("%1 is not set: run the tests through ctest or ./test.sh, which start the test "
                              "PostgreSQL servers (tests/support/test_postgres.sh)")
                   .arg(QLatin1String(variable));
    return url;
}

/// The folder of the server's data and socket: the URL's host parameter.
inline QString postgresServerFolder(const QString &serverUrl)
{
    return QUrlQuery(QUrl(serverUrl)).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
}

/// Makes a new, empty database on the server and sets *url to it (empty on a failure, *why says why).
inline void makePostgresDatabase(PostgresServer server, QString *url, QString *why)
{
    url->clear();
    const QString serverUrl = postgresServerUrl(server, why);
    if (serverUrl.isEmpty())
        return;
    const QString name = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString connection = QStringLiteral("test-admin-") + name;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        admin.setHostName(postgresServerFolder(serverUrl));
        admin.setUserName(QStringLiteral("kennwerk"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            *why = QStringLiteral("the test PostgreSQL server %1 cannot be reached: %2").arg(serverUrl, admin.lastError().text());
        } else if (QSqlQuery create(admin); !create.exec(QStringLiteral("CREATE DATABASE %1").arg(name))) {
            *why = QStringLiteral("CREATE DATABASE failed: %1").arg(create.lastError().text());
        } else {
            *url = QStringLiteral("postgresql://kennwerk@/%1?host=%2").arg(name, postgresServerFolder(serverUrl));
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

/// Stops ("stop") or starts ("start") the server; false (and *why) when that failed.
inline bool controlPostgres(PostgresServer server, const char *command, QString *why)
{
    const QString serverUrl = postgresServerUrl(server, why);
    if (serverUrl.isEmpty())
        return false;
    QProcess control;
    control.start(QStringLiteral("bash"), {qEnvironmentVariable("KENNWERK_TEST_PG_CONTROL"), QString::fromLatin1(command),
                                           postgresServerFolder(serverUrl)});
    if (!control.waitForFinished(60000) || control.exitStatus() != QProcess::NormalExit || control.exitCode() != 0) {
        *why = QStringLiteral("test_postgres.sh %1 failed: %2").arg(QLatin1String(command), QString::fromLocal8Bit(control.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace kw::test
