#include "result_records.h"
#include "results_database.h"
#include "results_schema.h"
#include "results_spool.h"
#include "results_store.h"
#include "string_table.h"
#include "test_postgres.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace kw;

namespace {

enum class Backend { Sqlite, Postgresql };

/// A connection of the test's own to a results database, beside the store's: to look at the tables
/// as they are, and to hold them.
class RawConnection
{
public:
    explicit RawConnection(const ResultsLocation &location)
        : m_name(QStringLiteral("test-raw-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        const bool sqlite = location.backend == ResultsBackend::Sqlite;
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", m_name);
        db.setDatabaseName(sqlite ? location.sqlitePath : location.database);
        db.setHostName(location.host);
        db.setUserName(location.user);
        if (sqlite)
            db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        m_open = db.open();
    }
    ~RawConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open() const { return m_open; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString &sql) const
    {
        QSqlQuery query(db());
        return query.exec(sql);
    }
    /// The first column of every row of sql, as text.
    QStringList column(const QString &sql) const
    {
        QStringList values;
        QSqlQuery query(db());
        if (!query.exec(sql))
            return {QStringLiteral("failed: ") + query.lastError().text()};
        while (query.next())
            values << query.value(0).toString();
        return values;
    }
    /// The unit serials in the order the database took the records.
    QStringList arrivals() const { return column("SELECT unit_serial FROM unit_results ORDER BY arrival"); }

private:
    QString m_name;
    bool m_open = false;
};

QStringList serialsOf(const QList<ResultRecord> &records)
{
    QStringList serials;
    for (const ResultRecord &record : records)
        serials << record.unitSerial;
    return serials;
}

QList<QUuid> idsOf(const QSignalSpy &spy)
{
    QList<QUuid> ids;
    for (const QList<QVariant> &arguments : spy)
        ids << arguments.at(0).toUuid();
    return ids;
}

QList<QUuid> idsOf(const QList<ResultRecord> &records)
{
    QList<QUuid> ids;
    for (const ResultRecord &record : records)
        ids << record.id;
    return ids;
}

/// Records "U0", "U1", … a minute apart, in that order.
QList<ResultRecord> numberedRecords(int count, const QString &prefix = QStringLiteral("U"))
{
    QList<ResultRecord> records;
    for (int i = 0; i < count; ++i)
        records << test::passRecord(prefix + QString::number(i), test::utc(15, 8, i));
    return records;
}

} // namespace

Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(kw::ResultsFilter)

class TestResultsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fieldsComeBackAsWritten_data() { backendRows(); }
    void fieldsComeBackAsWritten();
    void listingFilters_data();
    void listingFilters();
    void schemaMadeOnFirstUse_data() { backendRows(); }
    void schemaMadeOnFirstUse();
    void newerSchemaRefused_data() { backendRows(); }
    void newerSchemaRefused();
    void sameRecordKeptOnce_data() { backendRows(); }
    void sameRecordKeptOnce();
    void leftoverSpoolForwardedFirst_data() { backendRows(); }
    void leftoverSpoolForwardedFirst();
    void submitsFromSeveralThreads_data() { backendRows(); }
    void submitsFromSeveralThreads();
    void nothingLostWhenTheStoreEnds();
    void databaseAwayThenBack_data() { backendRows(); }
    void databaseAwayThenBack();
    void serverRestartedWhileIdle();

private:
    static void backendRows();
    /// A new, empty results database of backend (an SQLite file not made yet).
    void newDatabase(Backend backend, ResultsLocation *location, test::PostgresServer server = test::PostgresServer::Shared);
    ResultsStoreOptions options(int retryIntervalMs = 20) const;
    static QList<ResultRecord> listed(const ResultsLocation &location, const ResultsFilter &filter = {});

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestResultsStore::backendRows()
{
    QTest::addColumn<Backend>("backend");
    QTest::addRow("sqlite") << Backend::Sqlite;
    QTest::addRow("postgresql") << Backend::Postgresql;
}

void TestResultsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestResultsStore::newDatabase(Backend backend, ResultsLocation *location, test::PostgresServer server)
{
    QString url = QStringLiteral("sqlite:") + m_dir->filePath(QStringLiteral("results-%1.sqlite").arg(QUuid::createUuid().toString(QUuid::Id128)));
    if (backend == Backend::Postgresql) {
        QString why;
        test::makePostgresDatabase(server, &url, &why);
        QVERIFY2(!url.isEmpty(), qPrintable(why));
    }
    const ParsedResultsLocation parsed = ParseResultsLocation(url);
    QVERIFY2(parsed.location, qPrintable(ResultsErrorText(parsed.error, Language())));
    *location = *parsed.location;
}

ResultsStoreOptions TestResultsStore::options(int retryIntervalMs) const
{
    ResultsStoreOptions options;
    options.spoolPath = m_dir->filePath(QStringLiteral("spool.sqlite"));
    options.retryIntervalMs = retryIntervalMs;
    options.busyTimeoutMs = 20;
    return options;
}

QList<ResultRecord> TestResultsStore::listed(const ResultsLocation &location, const ResultsFilter &filter)
{
    ResultsDatabase database(location);
    if (const ResultsError error = database.open(ResultsDatabase::Purpose::Read)) {
        qWarning("%s", qPrintable(ResultsErrorText(error, Language())));
        return {};
    }
    const ResultsListing listing = database.records(filter);
    if (listing.error)
        qWarning("%s", qPrintable(ResultsErrorText(listing.error, Language())));
    return listing.records;
}

void TestResultsStore::fieldsComeBackAsWritten()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    ResultRecord offset = test::fullRecord(QStringLiteral("23459"), test::utc(15, 12, 0));
    offset.start = QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0, 1), Qt::OffsetFromUTC, 2 * 3600);
    ResultRecord noEnd = test::passRecord(QStringLiteral("23460"), test::utc(15, 13, 0));
    noEnd.result = UnitResult::Aborted;
    noEnd.end = {};
    const QList<ResultRecord> records{test::fullRecord(QStringLiteral("23456"), test::utc(15, 10, 41, 7, 123)),
                                      test::passRecord(QStringLiteral("23457"), test::utc(15, 11, 0, 0, 999)), offset, noEnd};
    {
        ResultsStore store(location, options());
        for (const ResultRecord &record : records)
            store.submit(record);
        const ResultsFlush flush = store.flush();
        QVERIFY(flush.settled);
        QCOMPARE(flush.status.state, ResultsState::Writing);
        QCOMPARE(flush.status.written, records.size());
        QCOMPARE(flush.status.spooled, 0);
    }
    const QList<ResultRecord> back = listed(location);
    QCOMPARE(back.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        QCOMPARE(ResultRecordToJson(back.at(i)), ResultRecordToJson(records.at(i)));
        QVERIFY(back.at(i) == records.at(i));
        QCOMPARE(back.at(i).start.timeSpec(), Qt::UTC);
    }
}

void TestResultsStore::listingFilters_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<ResultsFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // Submitted as S1@15 10:00, S2@15 11:00, S1@16 09:00, S3@14 23:59:59.999; listed by start time.
    const QDateTime eleven = test::utc(15, 11, 0);
    for (const auto &[name, backend] : {std::pair{"sqlite", Backend::Sqlite}, std::pair{"postgresql", Backend::Postgresql}}) {
        QTest::addRow("%s: everything", name) << backend << ResultsFilter{} << QStringList{"S3@14", "S1@15", "S2@15", "S1@16"};
        QTest::addRow("%s: one serial", name) << backend << ResultsFilter{"S1", {}} << QStringList{"S1@15", "S1@16"};
        QTest::addRow("%s: since, to the millisecond", name) << backend << ResultsFilter{{}, eleven} << QStringList{"S2@15", "S1@16"};
        QTest::addRow("%s: since a millisecond later", name) << backend << ResultsFilter{{}, eleven.addMSecs(1)} << QStringList{"S1@16"};
        QTest::addRow("%s: since, in another zone", name)
            << backend << ResultsFilter{{}, QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::OffsetFromUTC, 3600)}
            << QStringList{"S2@15", "S1@16"};
        QTest::addRow("%s: since the day before, late", name)
            << backend << ResultsFilter{{}, test::utc(14, 23, 59, 59, 999)} << QStringList{"S3@14", "S1@15", "S2@15", "S1@16"};
        QTest::addRow("%s: serial and since", name)
            << backend << ResultsFilter{"S1", test::utc(15, 10, 0, 0, 1)} << QStringList{"S1@16"};
        QTest::addRow("%s: an unknown serial", name) << backend << ResultsFilter{"S9", {}} << QStringList{};
    }
}

void TestResultsStore::listingFilters()
{
    QFETCH(Backend, backend);
    QFETCH(ResultsFilter, filter);
    QFETCH(QStringList, expected);
    ResultsLocation location;
    newDatabase(backend, &location);
    QList<ResultRecord> records{test::passRecord("S1", test::utc(15, 10, 0)), test::passRecord("S2", test::utc(15, 11, 0)),
                                test::passRecord("S1", test::utc(16, 9, 0)), test::passRecord("S3", test::utc(14, 23, 59, 59, 999))};
    {
        ResultsStore store(location, options());
        for (const ResultRecord &record : records)
            store.submit(record);
        QCOMPARE(store.flush().status.written, records.size());
    }
    QStringList labels;
    for (const ResultRecord &record : listed(location, filter))
        labels << QStringLiteral("%1@%2").arg(record.unitSerial).arg(record.start.date().day());
    QCOMPARE(labels, expected);
}

void TestResultsStore::schemaMadeOnFirstUse()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    {
        // Reading makes nothing: no file, no tables.
        ResultsDatabase reader(location);
        const ResultsError error = reader.open(ResultsDatabase::Purpose::Read);
        if (backend == Backend::Sqlite) {
            QCOMPARE(error.problem, ResultsProblem::NotFound);
            QVERIFY(!QFileInfo::exists(location.sqlitePath));
        } else {
            QVERIFY(error.ok());
            QCOMPARE(reader.records({}).records.size(), 0);
            QVERIFY(!RawConnection(location).db().tables().contains("schema_version"));
        }
    }
    for (const QString &serial : {QStringLiteral("first"), QStringLiteral("second")}) {
        ResultsStore store(location, options());
        store.submit(test::passRecord(serial, test::utc(15, 10, 0)));
        QCOMPARE(store.flush().status.written, 1);
    }
    const RawConnection raw(location);
    QVERIFY(raw.open());
    QVERIFY(raw.db().tables().contains("unit_results"));
    QCOMPARE(raw.column("SELECT version FROM schema_version"), QStringList{QString::number(kResultsSchemaVersion)});
    QCOMPARE(raw.arrivals(), (QStringList{"first", "second"}));
    if (backend == Backend::Sqlite)
        QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList{"wal"});
}

void TestResultsStore::newerSchemaRefused()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    {
        ResultsStore store(location, options());
        store.submit(test::passRecord("before", test::utc(15, 10, 0)));
        QCOMPARE(store.flush().status.written, 1);
    }
    QVERIFY(RawConnection(location).exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(kResultsSchemaVersion + 1)));

    ResultsStore store(location, options());
    store.submit(test::passRecord("after", test::utc(15, 11, 0)));
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.state, ResultsState::Unavailable);
    QCOMPARE(flush.status.error.problem, ResultsProblem::NewerSchema);
    QCOMPARE(flush.status.error.version, kResultsSchemaVersion + 1);
    // Refused, not lost: the record waits in the spool for a program that knows the schema.
    QCOMPARE(flush.status.spooled, 1);
    QCOMPARE(RawConnection(location).arrivals(), QStringList{"before"});

    ResultsDatabase reader(location);
    const ResultsError error = reader.open(ResultsDatabase::Purpose::Read);
    QCOMPARE(error.problem, ResultsProblem::NewerSchema);
    const QString text = ResultsErrorText(error, Language(Language::kEnglish));
    QVERIFY2(text.contains(QStringLiteral("schema version %1").arg(kResultsSchemaVersion + 1)), qPrintable(text));
}

void TestResultsStore::sameRecordKeptOnce()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    const ResultRecord record = test::fullRecord("23456", test::utc(15, 10, 0));
    {
        ResultsStore store(location, options());
        store.submit(record);
        store.submit(record);
        QVERIFY(store.flush().settled);
    }
    {
        // Forwarded again by another run (a crash between the commit and the spool's delete): taken
        // as written, not left waiting in the spool.
        ResultsStore store(location, options());
        store.submit(record);
        const ResultsFlush flush = store.flush();
        QCOMPARE(flush.status.state, ResultsState::Writing);
        QCOMPARE(flush.status.spooled, 0);
    }
    QCOMPARE(idsOf(listed(location)), QList<QUuid>{record.id});
}

void TestResultsStore::leftoverSpoolForwardedFirst()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    const QList<ResultRecord> left = numberedRecords(3, "left");
    {
        // left1 reached the database before the run ended, but not its delete from the spool.
        ResultsDatabase database(location);
        QVERIFY(database.open(ResultsDatabase::Purpose::Write).ok());
        QVERIFY(database.insert({left.at(1)}).ok());
        ResultsSpool spool(options().spoolPath);
        QVERIFY(spool.open().ok());
        QVERIFY(spool.append(location.shown(), left).ok());
        QVERIFY(spool.append("postgresql://other@/elsewhere?host=/run/postgresql", {test::passRecord("other", test::utc(15, 9, 0))}).ok());
    }
    ResultsStore store(location, options());
    QSignalSpy written(&store, &ResultsStore::recordWritten);
    store.submit(test::passRecord("new", test::utc(15, 9, 30)));
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.spooled, 0);
    QCOMPARE(flush.status.spooledForOthers, 1);
    QCOMPARE(RawConnection(location).arrivals(), (QStringList{"left1", "left0", "left2", "new"}));
    QTRY_COMPARE(written.size(), 4);

    ResultsSpool spool(options().spoolPath);
    QVERIFY(spool.open().ok());
    QCOMPARE(spool.count(location.shown()), 0);
    QCOMPARE(spool.countOthers(location.shown()), 1);
}

void TestResultsStore::submitsFromSeveralThreads()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    constexpr int kPorts = 4;
    constexpr int kUnits = 25;
    {
        ResultsStore store(location, options());
        std::vector<std::thread> ports;
        for (int port = 0; port < kPorts; ++port) {
            ports.emplace_back([&store, port] {
                for (const ResultRecord &record : numberedRecords(kUnits, QStringLiteral("P%1-").arg(port)))
                    store.submit(record);
            });
        }
        for (std::thread &port : ports)
            port.join();
        QCOMPARE(store.flush().status.written, kPorts * kUnits);
    }
    // Each port's records in the order it submitted them; no record twice.
    const QStringList arrivals = RawConnection(location).arrivals();
    QCOMPARE(arrivals.size(), kPorts * kUnits);
    QCOMPARE(QSet<QString>(arrivals.cbegin(), arrivals.cend()).size(), kPorts * kUnits);
    for (int port = 0; port < kPorts; ++port) {
        const QString prefix = QStringLiteral("P%1-").arg(port);
        QCOMPARE(arrivals.filter(prefix), serialsOf(numberedRecords(kUnits, prefix)));
    }
}

void TestResultsStore::nothingLostWhenTheStoreEnds()
{
    // A named file in a folder that is not there (a share not mounted): the folder is not made.
    const QString folder = m_dir->filePath("share");
    const ResultsLocation location = *ParseResultsLocation("sqlite:" + folder + "/results.sqlite").location;
    const QList<ResultRecord> records = numberedRecords(3);
    {
        ResultsStore store(location, options());
        QSignalSpy spooled(&store, &ResultsStore::recordSpooled);
        store.submit(records.at(0));
        store.submit(records.at(1));
        const ResultsFlush flush = store.flush();
        QVERIFY(flush.settled);
        QCOMPARE(flush.status.state, ResultsState::Unavailable);
        QCOMPARE(flush.status.error.problem, ResultsProblem::Unreachable);
        QCOMPARE(flush.status.spooled, 2);
        QVERIFY(!QFileInfo::exists(folder));
        const QString text = ResultsFlushText(flush, Language(Language::kEnglish));
        QVERIFY2(text.contains("2 records remain in the spool " + options().spoolPath), qPrintable(text));
        QVERIFY(!ResultsFlushText(flush, Language(Language::kGerman)).isEmpty());
        QTRY_COMPARE(idsOf(spooled), idsOf(records.mid(0, 2)));
        store.submit(records.at(2)); // and the store ends at once
    }
    {
        ResultsSpool spool(options().spoolPath);
        QVERIFY(spool.open().ok());
        QCOMPARE(spool.count(location.shown()), 3);
    }
    QVERIFY(QDir().mkpath(folder));
    ResultsStore store(location, options());
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.spooled, 0);
    QCOMPARE(flush.status.written, 3);
    QCOMPARE(RawConnection(location).arrivals(), serialsOf(records));
}

void TestResultsStore::databaseAwayThenBack()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location, test::PostgresServer::Outage);
    // SQLite: another process holds the file's write lock past the busy timeout. PostgreSQL: the
    // server stops, ending the store's session, and starts again.
    std::unique_ptr<RawConnection> holder;
    bool stopped = false;
    auto away = [&] {
        if (backend == Backend::Sqlite) {
            holder = std::make_unique<RawConnection>(location);
            return holder->exec("BEGIN EXCLUSIVE");
        }
        QString why;
        stopped = test::controlPostgres(test::PostgresServer::Outage, "stop", &why);
        if (!stopped)
            qWarning("%s", qPrintable(why));
        return stopped;
    };
    auto back = [&] {
        if (backend == Backend::Sqlite)
            return holder->exec("ROLLBACK");
        QString why;
        stopped = !test::controlPostgres(test::PostgresServer::Outage, "start", &why);
        if (stopped)
            qWarning("%s", qPrintable(why));
        return !stopped;
    };
    const auto restart = qScopeGuard([&] {
        if (stopped)
            back();
    });

    const QList<ResultRecord> records = numberedRecords(5);
    ResultsStore store(location, options());
    QSignalSpy written(&store, &ResultsStore::recordWritten);
    QSignalSpy spooled(&store, &ResultsStore::recordSpooled);
    QSignalSpy statuses(&store, &ResultsStore::statusChanged);
    auto statesSeen = [&statuses] {
        QList<ResultsState> states;
        for (const QList<QVariant> &arguments : std::as_const(statuses)) {
            const ResultsState state = arguments.at(0).value<ResultsStatus>().state;
            if (states.isEmpty() || states.last() != state)
                states << state;
        }
        return states;
    };
    store.submit(records.at(0));
    QCOMPARE(store.flush().status.written, 1);
    QTRY_COMPARE(statesSeen(), QList<ResultsState>{ResultsState::Writing});

    QVERIFY(away());
    store.submit(records.at(1));
    store.submit(records.at(2));
    ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.state, ResultsState::Unavailable);
    QCOMPARE(flush.status.spooled, 2);
    store.submit(records.at(3));
    flush = store.flush();
    QCOMPARE(flush.status.spooled, 3);
    QCOMPARE(flush.status.written, 1);
    const QString text = ResultsStatusText(flush.status, Language(Language::kEnglish));
    QVERIFY2(text.contains("3 records are kept in the spool"), qPrintable(text));

    QVERIFY(back());
    // The retry alone brings them over: no flush, no new record.
    QTRY_VERIFY_WITH_TIMEOUT(store.status().state == ResultsState::Writing && store.status().spooled == 0, 20000);
    store.submit(records.at(4));
    flush = store.flush();
    QCOMPARE(flush.status.written, 5);
    QCOMPARE(RawConnection(location).arrivals(), serialsOf(records));
    QTRY_COMPARE(idsOf(written), idsOf(records));
    QCOMPARE(idsOf(spooled), idsOf(records.mid(1, 3)));
    // What a station window shows: writing, away, the backlog going over, writing again.
    QTRY_COMPARE(statesSeen(), (QList<ResultsState>{ResultsState::Writing, ResultsState::Unavailable,
                                                    ResultsState::Forwarding, ResultsState::Writing}));
}

void TestResultsStore::serverRestartedWhileIdle()
{
    ResultsLocation location;
    newDatabase(Backend::Postgresql, &location, test::PostgresServer::Outage);
    // Retries an hour apart: only the reconnect right after the failed write can bring a record over.
    ResultsStore store(location, options(3'600'000));
    QSignalSpy spooled(&store, &ResultsStore::recordSpooled);
    store.submit(test::passRecord("before", test::utc(15, 10, 0)));
    QCOMPARE(store.flush().status.written, 1);
    QString why;
    QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, "stop", &why), qPrintable(why));
    QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, "start", &why), qPrintable(why));

    store.submit(test::passRecord("after", test::utc(15, 11, 0)));
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.state, ResultsState::Writing);
    QCOMPARE(flush.status.written, 2);
    QCOMPARE(RawConnection(location).arrivals(), (QStringList{"before", "after"}));
    QCoreApplication::processEvents();
    QCOMPARE(spooled.size(), 0);
}

QTEST_GUILESS_MAIN(TestResultsStore)
#include "tst_results_store.moc"
