#include "results_location.h"
#include "string_table.h"

#include <QDir>
#include <QTest>

Q_DECLARE_METATYPE(kw::ResultsProblem)

using namespace kw;

class TestResultsLocation : public QObject
{
    Q_OBJECT

private slots:
    void readsLocations_data();
    void readsLocations();
    void defaultIsTheDataFolder();
    void refusesLocations_data();
    void refusesLocations();
};

void TestResultsLocation::readsLocations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("postgresql");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("shown");
    const QString cwd = QDir::currentPath();
    QTest::addRow("a plain path") << "/srv/results/line3.sqlite" << false << "/srv/results/line3.sqlite" << "" << -1 << ""
                                  << "" << "/srv/results/line3.sqlite";
    QTest::addRow("sqlite:") << "sqlite:/srv/r.sqlite" << false << "/srv/r.sqlite" << "" << -1 << "" << "" << "/srv/r.sqlite";
    QTest::addRow("sqlite:///") << "sqlite:///srv/r.sqlite" << false << "/srv/r.sqlite" << "" << -1 << "" << "" << "/srv/r.sqlite";
    QTest::addRow("relative") << "sqlite:r.sqlite" << false << cwd + "/r.sqlite" << "" << -1 << "" << "" << cwd + "/r.sqlite";
    QTest::addRow("a host") << "postgresql://line@db.example/results" << true << "" << "db.example" << -1 << "line"
                            << "results" << "postgresql://line@db.example/results";
    QTest::addRow("postgres:// and a port") << "postgres://line@db.example:5433/results" << true << "" << "db.example" << 5433
                                            << "line" << "results" << "postgresql://line@db.example:5433/results";
    QTest::addRow("a socket folder") << "postgresql://line@/results?host=/run/postgresql" << true << "" << "/run/postgresql" << -1
                                     << "line" << "results" << "postgresql://line@/results?host=/run/postgresql";
    QTest::addRow("socket, port, no user") << "postgresql:///results?host=%2Ftmp%2Fpg&port=5544" << true << "" << "/tmp/pg" << 5544
                                           << "" << "results" << "postgresql:///results?host=/tmp/pg&port=5544";
    QTest::addRow("IPv6 and sslmode") << "postgresql://line@[::1]:5432/results?sslmode=require" << true << "" << "::1" << 5432
                                      << "line" << "results" << "postgresql://line@[::1]:5432/results?sslmode=require";
}

void TestResultsLocation::readsLocations()
{
    QFETCH(QString, text);
    QFETCH(bool, postgresql);
    QFETCH(QString, file);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(QString, shown);
    const ParsedResultsLocation parsed = ParseResultsLocation(text);
    QVERIFY2(parsed.location, qPrintable(ResultsErrorText(parsed.error, Language())));
    const ResultsLocation &location = *parsed.location;
    QCOMPARE(location.backend == ResultsBackend::Postgresql, postgresql);
    QCOMPARE(location.sqlitePath, file);
    QCOMPARE(location.host, host);
    QCOMPARE(location.port, port);
    QCOMPARE(location.user, user);
    QCOMPARE(location.database, database);
    QCOMPARE(location.shown(), shown);
    QVERIFY(!location.inDataFolder);
    // What is shown reads back as the same place: the spool names its records' target so.
    const ResultsLocation again = *ParseResultsLocation(location.shown()).location;
    QCOMPARE(again.shown(), shown);
    QCOMPARE(again.host, host);
}

void TestResultsLocation::defaultIsTheDataFolder()
{
    const ResultsLocation location = *ParseResultsLocation(QString()).location;
    QCOMPARE(location.backend, ResultsBackend::Sqlite);
    QVERIFY(location.inDataFolder);
    QCOMPARE(location.sqlitePath, ResultsDataFolder() + "/results.sqlite");
    QCOMPARE(DefaultSpoolPath(), ResultsDataFolder() + "/results-spool.sqlite");
}

void TestResultsLocation::refusesLocations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ResultsProblem>("problem");
    QTest::addColumn<QString>("says");
    const auto password = ResultsProblem::PasswordInLocation;
    const auto bad = ResultsProblem::BadLocation;
    QTest::addRow("a password") << "postgresql://line:s3cret@db.example/results" << password << "~/.pgpass";
    QTest::addRow("an empty password") << "postgresql://line:@db.example/results" << password << "PGPASSWORD";
    QTest::addRow("a password parameter") << "postgresql://line@db.example/results?password=s3cret" << password << "~/.pgpass";
    QTest::addRow("a password in a broken URL") << "postgresql://line:s3cret@db example:99999/results" << password << "~/.pgpass";
    QTest::addRow("no database") << "postgresql://line@db.example/" << bad << "names no database";
    QTest::addRow("a port out of range") << "postgresql://line@/results?host=/tmp&port=70000" << bad << "port outside";
    QTest::addRow("an unknown parameter") << "postgresql://line@db.example/results?option=-cwork_mem=1" << bad << "unknown parameter";
    QTest::addRow("a blank in a value") << "postgresql://line@/results?host=/tmp/a%20b" << bad << "blanks";
    QTest::addRow("another database") << "mysql://line@db.example/results" << bad << "unknown scheme";
    QTest::addRow("sqlite: alone") << "sqlite:" << bad << "names no database";
}

void TestResultsLocation::refusesLocations()
{
    QFETCH(QString, text);
    QFETCH(ResultsProblem, problem);
    QFETCH(QString, says);
    const ParsedResultsLocation parsed = ParseResultsLocation(text);
    QVERIFY(!parsed.location);
    QCOMPARE(parsed.error.problem, problem);
    const QString english = ResultsErrorText(parsed.error, Language(Language::kEnglish));
    const QString german = ResultsErrorText(parsed.error, Language(Language::kGerman));
    QVERIFY2(english.contains(says), qPrintable(english));
    QVERIFY(!german.isEmpty() && german != english);
    // The secret never travels on: not in the location kept for messages, not in either text.
    for (const QString &shown : {parsed.error.location, english, german})
        QVERIFY2(!shown.contains("s3cret"), qPrintable(shown));
}

QTEST_GUILESS_MAIN(TestResultsLocation)
#include "tst_results_location.moc"
