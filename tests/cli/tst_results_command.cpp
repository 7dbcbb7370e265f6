#include "cli_process.h"
#include "csv_reader.h"
#include "result_records.h"
#include "results_database.h"
#include "results_schema.h"
#include "results_spool.h"
#include "string_table.h"
#include "test_postgres.h"

#include <QDir>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kw;

namespace {

enum class Backend { Sqlite, Postgresql };

/// The three records every listing test starts from, in the order they are written.
QList<ResultRecord> sampleRecords()
{
    static const QList<ResultRecord> records{
        test::fullRecord("23456", test::utc(15, 10, 41, 7, 123)),
        test::passRecord("23457", test::utc(15, 11, 0)),
        test::passRecord("23456", test::utc(16, 9, 0)),
    };
    return records;
}

} // namespace

Q_DECLARE_METATYPE(Backend)

class TestResultsCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsRecords_data();
    void listsRecords();
    void usageErrors_data();
    void usageErrors();
    void databaseThatCannotBeRead_data();
    void databaseThatCannotBeRead();
    void defaultFileAndTheSpool();

private:
    /// A results database of backend holding records; its --results text in *url.
    void makeDatabase(Backend backend, const QList<ResultRecord> &records, QString *url);
    test::Run results(const QStringList &args) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestResultsCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestResultsCommand::makeDatabase(Backend backend, const QList<ResultRecord> &records, QString *url)
{
    *url = "sqlite:" + m_dir->filePath("results.sqlite");
    if (backend == Backend::Postgresql) {
        QString why;
        test::makePostgresDatabase(test::PostgresServer::Shared, url, &why);
        QVERIFY2(!url->isEmpty(), qPrintable(why));
    }
    ResultsDatabase database(*ParseResultsLocation(*url).location);
    QVERIFY(database.open(ResultsDatabase::Purpose::Write).ok());
    QVERIFY(database.insert(records).ok());
}

test::Run TestResultsCommand::results(const QStringList &args) const
{
    // A zone with an offset, so that a time read as local time instead of UTC shows; a data folder
    // of the test's own, so that no real spool is read.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TZ", "Europe/Berlin");
    environment.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    return test::runCli(QStringList{"results"} + args, {}, {}, environment);
}

void TestResultsCommand::listsRecords_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<int>>("expected");
    for (const auto &[name, backend] : {std::pair{"sqlite", Backend::Sqlite}, std::pair{"postgresql", Backend::Postgresql}}) {
        QTest::addRow("%s: table", name) << backend << QStringList{} << QList<int>{0, 1, 2};
        QTest::addRow("%s: csv", name) << backend << QStringList{"--csv"} << QList<int>{0, 1, 2};
        QTest::addRow("%s: json", name) << backend << QStringList{"--json"} << QList<int>{0, 1, 2};
        QTest::addRow("%s: json of one serial", name) << backend << QStringList{"--json", "--serial", "23456"} << QList<int>{0, 2};
        QTest::addRow("%s: csv since a date", name) << backend << QStringList{"--csv", "--since", "2026-12-16"} << QList<int>{2};
        // 11:00 in UTC, not in Berlin (10:00 UTC, which would take the first record too).
        QTest::addRow("%s: table since a time without zone", name)
            << backend << QStringList{"--since=2026-12-15T11:00"} << QList<int>{1, 2};
        QTest::addRow("%s: json since a millisecond after the first", name)
            << backend << QStringList{"--json", "--since", "2026-12-15T11:41:07.124+01:00"} << QList<int>{1, 2};
        QTest::addRow("%s: csv of none", name) << backend << QStringList{"--csv", "--serial", "99999"} << QList<int>{};
    }
}

void TestResultsCommand::listsRecords()
{
    QFETCH(Backend, backend);
    QFETCH(QStringList, args);
    QFETCH(QList<int>, expected);
    QString url;
    makeDatabase(backend, sampleRecords(), &url);
    const test::Run run = results(QStringList{"--results", url} + args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QList<ResultRecord> wanted;
    // The database counts each serial's attempts as it takes the records: 23456 comes twice.
    const QList<int> attempts{1, 1, 2};
    for (const int i : expected) {
        wanted << sampleRecords().at(i);
        wanted.last().attempt = attempts.at(i);
    }
    const QString out = QString::fromUtf8(run.out);

    if (args.contains("--json")) {
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), wanted.size() + 1);
        QCOMPARE(lines.last(), QByteArray());
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(lines.at(i), &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(object, ResultRecordToJson(wanted.at(i)));
        }
    } else if (args.contains("--csv")) {
        const QList<QStringList> rows = test::readCsv(out);
        QCOMPARE(rows.size(), wanted.size() + 1);
        QCOMPARE(rows.first(), test::readCsv(QString::fromUtf8(ResultCsvHeader())).first());
        for (qsizetype i = 0; i < wanted.size(); ++i)
            QCOMPARE(rows.at(i + 1), test::readCsv(QString::fromUtf8(ResultCsvRow(wanted.at(i)))).first());
    } else {
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), wanted.size() + 1);
        QVERIFY2(lines.first().startsWith("Start (UTC)  "), qPrintable(lines.first()));
        QVERIFY(lines.first().contains("Serial") && lines.first().contains("Result"));
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            const ResultRecord &record = wanted.at(i);
            const QString &line = lines.at(i + 1);
            QVERIFY2(line.startsWith(record.start.toString("yyyy-MM-dd HH:mm:ss") + "  " + record.unitSerial), qPrintable(line));
            QVERIFY2(line.contains(record.result == UnitResult::Pass ? "  pass  " : "  fail  "), qPrintable(line));
        }
        if (expected.contains(0)) {
            // The first record's error of two lines stays on its row, after its step.
            QVERIFY2(lines.at(1).contains("read back: Rows differ: Batterie_Nennspannung"), qPrintable(lines.at(1)));
            QVERIFY2(lines.at(1).contains("Rows repaired (2): Batterie_Nennspannung, Section 2"), qPrintable(lines.at(1)));
        }
    }
}

void TestResultsCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::addRow("csv and json") << QStringList{"results", "--csv", "--json"} << "--csv and --json exclude each other";
    QTest::addRow("since a word") << QStringList{"results", "--since", "yesterday"} << "--since takes an ISO 8601 date";
    QTest::addRow("since no such month") << QStringList{"results", "--since", "2026-13-01"} << "--since takes";
    QTest::addRow("since no such hour") << QStringList{"results", "--since", "2026-12-15T25:00"} << "--since takes";
    QTest::addRow("a password") << QStringList{"results", "--results", "postgresql://line:s3cret@db.example/results"}
                                << "put it in ~/.pgpass or in the environment variable PGPASSWORD";
    QTest::addRow("another database") << QStringList{"results", "--results", "mysql://db.example/results"} << "unknown scheme";
    QTest::addRow("a file") << QStringList{"results", "a.pfl"} << "results takes no file";
    QTest::addRow("serial elsewhere") << QStringList{"check", "a.pfl", "--serial", "1"} << "--serial belongs to results";
    QTest::addRow("results elsewhere") << QStringList{"dump", "a.pfl", "--json", "--results", "x.sqlite"} << "--results belongs to station and results";
}

void TestResultsCommand::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const test::Run run = test::runCli(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(QString::fromUtf8(run.err).contains(says), run.err.constData());
    QVERIFY(!run.err.contains("s3cret"));
    QCOMPARE(run.out, QByteArray());
}

void TestResultsCommand::databaseThatCannotBeRead_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("newerSchema");
    QTest::addColumn<QString>("says");
    QTest::addRow("no such file") << "sqlite:missing.sqlite" << false << "missing.sqlite does not exist";
    QTest::addRow("no such server") << "postgresql://kennwerk@/results?host=/nonexistent" << false
                                    << "The results database postgresql://kennwerk@/results?host=/nonexistent cannot be reached";
    QTest::addRow("a newer schema") << "" << true << QStringLiteral("has schema version %1").arg(kResultsSchemaVersion + 1);
}

void TestResultsCommand::databaseThatCannotBeRead()
{
    QFETCH(QString, url);
    QFETCH(bool, newerSchema);
    QFETCH(QString, says);
    if (url.startsWith("sqlite:"))
        url = "sqlite:" + m_dir->filePath(url.mid(7));
    if (newerSchema) {
        makeDatabase(Backend::Sqlite, sampleRecords(), &url);
        const QString connection = "raise-schema";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
            db.setDatabaseName(ParseResultsLocation(url).location->sqlitePath);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(kResultsSchemaVersion + 1)));
        }
        QSqlDatabase::removeDatabase(connection);
    }
    const test::Run run = results({"--results", url});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(says), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

void TestResultsCommand::defaultFileAndTheSpool()
{
    // Where the README says: the data folder of XDG_DATA_HOME.
    const QString folder = m_dir->filePath("data/Kennwerk/Kennwerk");
    const test::Run none = results({});
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(QString::fromUtf8(none.err).contains(folder + "/results.sqlite does not exist"), none.err.constData());

    QVERIFY(QDir().mkpath(folder));
    const ResultsLocation location = *ParseResultsLocation(folder + "/results.sqlite").location;
    {
        ResultsDatabase database(location);
        QVERIFY(database.open(ResultsDatabase::Purpose::Write).ok());
    }
    const test::Run empty = results({});
    QCOMPARE(empty.exitCode, 0);
    QCOMPARE(empty.out, QByteArray());
    QCOMPARE(empty.err, QByteArray("No records.\n"));

    {
        ResultsSpool spool(folder + "/results-spool.sqlite");
        QVERIFY(spool.open().ok());
        QVERIFY(spool.append(location.shown(), sampleRecords().mid(0, 2)).ok());
        QVERIFY(spool.append("postgresql://line@db.example/results", sampleRecords().mid(2)).ok());
    }
    const test::Run waiting = results({"--json"});
    QCOMPARE(waiting.exitCode, 0);
    QCOMPARE(waiting.err, ("2 records for this results database still wait in the spool " + folder
                           + "/results-spool.sqlite.\n").toUtf8());
    QCOMPARE(results({"--json", "-q"}).err, QByteArray());
}

QTEST_GUILESS_MAIN(TestResultsCommand)
#include "tst_results_command.moc"
