#include "result_records.h"
#include "results_database.h"
#include "results_schema.h"
#include "results_spool.h"
#include "results_store.h"
#include "string_table.h"
#include "file_size_limit.h"
#include "test_postgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <atomic>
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

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qWarning("cannot write %s", qPrintable(path));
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

/// What happens to the results database while a station keeps records.
enum class Fault {
    Locked,  ///< another session holds the table (PostgreSQL) or the file's write lock (SQLite)
    Frozen,  ///< the server and its processes are stopped where they are (SIGSTOP): nothing answers
    Stopped, ///< the server is shut down
};

Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(kw::ResultsProblem)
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
    void keepNeverWaitsForTheDatabase_data();
    void keepNeverWaitsForTheDatabase();
    void recordsTheSpoolCannotTakeAreHeld_data();
    void recordsTheSpoolCannotTakeAreHeld();
    void attemptsLeftOpenAreClosedAsInterrupted_data() { backendRows(); }
    void attemptsLeftOpenAreClosedAsInterrupted();
    void targetsThatCanNeverWork_data();
    void targetsThatCanNeverWork();
    void schemaVersion1IsMigrated_data() { backendRows(); }
    void schemaVersion1IsMigrated();
    void spoolFindsItsDatabaseByIdentity();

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
            QVERIFY(store.keep(record).ok());
        const ResultsFlush flush = store.flush();
        QVERIFY(flush.settled);
        QCOMPARE(flush.status.state, ResultsState::Writing);
        QCOMPARE(flush.status.written, records.size());
        QCOMPARE(flush.status.spooled, 0);
    }
    const QList<ResultRecord> back = listed(location);
    QCOMPARE(back.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        ResultRecord expected = records.at(i);
        expected.attempt = 1; // each serial once: the database counts the first attempt
        QCOMPARE(ResultRecordToJson(back.at(i)), ResultRecordToJson(expected));
        QVERIFY(back.at(i) == expected);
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
            QVERIFY(store.keep(record).ok());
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
        QVERIFY(store.keep(test::passRecord(serial, test::utc(15, 10, 0))).ok());
        const ResultsFlush flush = store.flush();
        QVERIFY2(flush.status.written == 1, qPrintable(ResultsStatusText(flush.status, Language())));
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
        QVERIFY(store.keep(test::passRecord("before", test::utc(15, 10, 0))).ok());
        QCOMPARE(store.flush().status.written, 1);
    }
    QVERIFY(RawConnection(location).exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(kResultsSchemaVersion + 1)));

    ResultsStore store(location, options());
    QVERIFY(store.keep(test::passRecord("after", test::utc(15, 11, 0))).ok());
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.state, ResultsState::Refused);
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
        QVERIFY(store.keep(record).ok());
        QVERIFY(store.keep(record).ok());
        QVERIFY(store.flush().settled);
    }
    {
        // Forwarded again by another run (a crash between the commit and the spool's delete): taken
        // as written, not left waiting in the spool.
        ResultsStore store(location, options());
        QVERIFY(store.keep(record).ok());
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
    QVERIFY(store.keep(test::passRecord("new", test::utc(15, 9, 30))).ok());
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.spooled, 0);
    QCOMPARE(flush.status.spooledForOthers, 1);
    QCOMPARE(RawConnection(location).arrivals(), (QStringList{"left1", "left0", "left2", "new"}));
    QTRY_COMPARE(written.size(), 4);

    ResultsSpool spool(options().spoolPath);
    QVERIFY(spool.open().ok());
    QCOMPARE(spool.count(location.identity()), 0);
    QCOMPARE(spool.countOthers(location.identity()), 1);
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
        std::atomic_int notKept = 0;
        for (int port = 0; port < kPorts; ++port) {
            ports.emplace_back([&store, &notKept, port] {
                for (const ResultRecord &record : numberedRecords(kUnits, QStringLiteral("P%1-").arg(port))) {
                    if (store.keep(record))
                        ++notKept;
                }
            });
        }
        for (std::thread &port : ports)
            port.join();
        QCOMPARE(notKept.load(), 0);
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
        QVERIFY(store.keep(records.at(0)).ok());
        QVERIFY(store.keep(records.at(1)).ok());
        const ResultsFlush flush = store.flush();
        QVERIFY(flush.settled);
        QCOMPARE(flush.status.state, ResultsState::Unavailable);
        QCOMPARE(flush.status.error.problem, ResultsProblem::Unreachable);
        QCOMPARE(flush.status.spooled, 2);
        QVERIFY(!QFileInfo::exists(folder));
        const QString text = ResultsFlushText(flush, Language(Language::kEnglish));
        QVERIFY2(text.contains("2 records remain in the spool " + options().spoolPath), qPrintable(text));
        QVERIFY(!ResultsFlushText(flush, Language(Language::kGerman)).isEmpty());
        QVERIFY(store.keep(records.at(2)).ok()); // and the store ends at once
    }
    {
        ResultsSpool spool(options().spoolPath);
        QVERIFY(spool.open().ok());
        QCOMPARE(spool.count(location.identity()), 3);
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
    QVERIFY(store.keep(records.at(0)).ok());
    QCOMPARE(store.flush().status.written, 1);
    QTRY_COMPARE_WITH_TIMEOUT(statesSeen(), QList<ResultsState>{ResultsState::Writing}, 2000);

    QVERIFY(away());
    QVERIFY(store.keep(records.at(1)).ok());
    QVERIFY(store.keep(records.at(2)).ok());
    ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.state, ResultsState::Unavailable);
    QCOMPARE(flush.status.spooled, 2);
    QVERIFY(store.keep(records.at(3)).ok());
    flush = store.flush();
    QCOMPARE(flush.status.spooled, 3);
    QCOMPARE(flush.status.written, 1);
    const QString text = ResultsStatusText(flush.status, Language(Language::kEnglish));
    QVERIFY2(text.contains("3 records are kept in the spool"), qPrintable(text));

    QVERIFY(back());
    // The retry alone brings them over: no flush, no new record.
    QTRY_VERIFY_WITH_TIMEOUT(store.status().state == ResultsState::Writing && store.status().spooled == 0, 20000);
    QVERIFY(store.keep(records.at(4)).ok());
    flush = store.flush();
    QCOMPARE(flush.status.written, 5);
    QCOMPARE(RawConnection(location).arrivals(), serialsOf(records));
    QTRY_COMPARE(idsOf(written), idsOf(records));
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
    QSignalSpy statuses(&store, &ResultsStore::statusChanged);
    QVERIFY(store.keep(test::passRecord("before", test::utc(15, 10, 0))).ok());
    QCOMPARE(store.flush().status.written, 1);
    QString why;
    QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, "stop", &why), qPrintable(why));
    QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, "start", &why), qPrintable(why));

    QVERIFY(store.keep(test::passRecord("after", test::utc(15, 11, 0))).ok());
    const ResultsFlush flush = store.flush();
    QCOMPARE(flush.status.state, ResultsState::Writing);
    QCOMPARE(flush.status.written, 2);
    QCOMPARE(RawConnection(location).arrivals(), (QStringList{"before", "after"}));
    QCoreApplication::processEvents();
    for (const QList<QVariant> &arguments : std::as_const(statuses))
        QVERIFY(arguments.at(0).value<ResultsStatus>().state != ResultsState::Unavailable);
}

void TestResultsStore::keepNeverWaitsForTheDatabase_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Fault>("fault");
    QTest::addRow("sqlite: file locked") << Backend::Sqlite << Fault::Locked;
    QTest::addRow("postgresql: table locked") << Backend::Postgresql << Fault::Locked;
    QTest::addRow("postgresql: server frozen") << Backend::Postgresql << Fault::Frozen;
    QTest::addRow("postgresql: server stopped") << Backend::Postgresql << Fault::Stopped;
}

void TestResultsStore::keepNeverWaitsForTheDatabase()
{
    QFETCH(Backend, backend);
    QFETCH(Fault, fault);
    ResultsLocation location;
    newDatabase(backend, &location, test::PostgresServer::Outage);
    ResultsStoreOptions waiting = options(50);
    waiting.busyTimeoutMs = 60'000; // an SQLite write waits as long as the lock is held
    waiting.notAnsweringAfterMs = 300;
    waiting.forwarderStopMs = 500;
    const QList<ResultRecord> records = numberedRecords(4);
    auto store = std::make_unique<ResultsStore>(location, waiting);
    QVERIFY(store->keep(records.at(0)).ok());
    QCOMPARE(store->flush().status.written, 1);

    std::unique_ptr<RawConnection> holder;
    const char *restore = nullptr;
    const auto lift = qScopeGuard([&] {
        holder.reset();
        QString why;
        if (restore && !test::controlPostgres(test::PostgresServer::Outage, restore, &why))
            qWarning("%s", qPrintable(why));
    });
    QString why;
    switch (fault) {
    case Fault::Locked:
        holder = std::make_unique<RawConnection>(location);
        QVERIFY(holder->exec(backend == Backend::Sqlite ? "BEGIN EXCLUSIVE" : "BEGIN"));
        if (backend == Backend::Postgresql)
            QVERIFY(holder->exec("LOCK TABLE unit_results IN ACCESS EXCLUSIVE MODE"));
        break;
    case Fault::Frozen:
        QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, "freeze", &why), qPrintable(why));
        restore = "thaw";
        break;
    case Fault::Stopped:
        QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, "stop", &why), qPrintable(why));
        restore = "start";
        break;
    }

    // Each record is committed to the spool while the database holds the forwarder (the bound is far
    // below the lock, the freeze and the connect time-out).
    QElapsedTimer took;
    took.start();
    for (const ResultRecord &record : records.mid(1))
        QVERIFY(store->keep(record).ok());
    QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
    {
        ResultsSpool spool(waiting.spoolPath);
        QVERIFY(spool.open().ok());
        QCOMPARE(spool.count(location.identity()), 3);
    }
    const ResultsState shown = fault == Fault::Stopped ? ResultsState::Unavailable : ResultsState::NotAnswering;
    QTRY_COMPARE_WITH_TIMEOUT(store->status().state, shown, 5000);
    if (shown == ResultsState::NotAnswering) {
        const QString text = ResultsStatusText(store->status(), Language(Language::kEnglish));
        QVERIFY2(text.contains("has not answered since") && text.contains("3 records wait in the spool"), qPrintable(text));
    }

    // The end of the store does not wait for the database either.
    took.restart();
    store.reset();
    QVERIFY2(took.elapsed() < 2500, qPrintable(QString::number(took.elapsed())));

    holder.reset();
    if (restore) {
        QVERIFY2(test::controlPostgres(test::PostgresServer::Outage, restore, &why), qPrintable(why));
        restore = nullptr;
    }
    // The next run brings them over: every record once.
    ResultsStore after(location, options(50));
    QTRY_VERIFY_WITH_TIMEOUT(after.flush(QDeadlineTimer(2000)).status.spooled == 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(RawConnection(location).arrivals().size(), records.size(), 10000);
    QStringList arrived = RawConnection(location).arrivals();
    arrived.sort();
    QCOMPARE(arrived, serialsOf(records));
}

void TestResultsStore::recordsTheSpoolCannotTakeAreHeld_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::addRow("spool folder cannot be made") << false;
    QTest::addRow("no room for the spool (file size limit)") << true;
}

void TestResultsStore::recordsTheSpoolCannotTakeAreHeld()
{
    QFETCH(bool, sizeLimit);
    ResultsLocation location;
    newDatabase(Backend::Sqlite, &location);
    const QString blocker = m_dir->filePath("spool-folder");
    ResultsStoreOptions held = options(50);
    std::optional<test::FileSizeLimit> limit;
    if (sizeLimit) {
        limit.emplace(0);
        QVERIFY(limit->active());
    } else {
        writeText(blocker, "a file where the spool's folder should be");
        held.spoolPath = blocker + "/spool.sqlite";
    }
    const QList<ResultRecord> records = numberedRecords(2);
    {
        ResultsStore store(location, held);
        for (const ResultRecord &record : records) {
            const ResultsError error = store.keep(record);
            QCOMPARE(error.problem, ResultsProblem::SpoolFailed);
        }
        QCOMPARE(store.status().heldInMemory, 2);
        QCOMPARE(store.heldRecords().size(), 2);
        QCOMPARE(LostRecordsText(store.heldRecords(), Language(Language::kEnglish)),
                 QStringLiteral("2 records were lost (serial numbers: U0, U1)."));

        // Room again: the retry keeps them, in their order.
        if (sizeLimit) {
            limit.reset();
        } else {
            QVERIFY(QFile::remove(blocker));
            QVERIFY(QDir().mkpath(blocker));
        }
        QTRY_COMPARE_WITH_TIMEOUT(store.status().heldInMemory, 0, 5000);
        QCOMPARE(store.heldRecords().size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(store.flush(QDeadlineTimer(2000)).status.written, 2, 10000);
    }
    QCOMPARE(RawConnection(location).arrivals(), serialsOf(records));
}

void TestResultsStore::attemptsLeftOpenAreClosedAsInterrupted()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    // A run that was killed during a send: its lock file went with it.
    ResultRecord killed = test::passRecord("killed", test::utc(15, 10, 0));
    killed.result = UnitResult::Aborted;
    killed.end = {};
    killed.failedStep = "send";
    killed.backupPath = "/srv/station/backups/ZLT519-killed/2026-12-15T10-00-01.000Z.pfl";
    {
        ResultsSpool spool(options().spoolPath);
        QVERIFY(spool.open().ok());
        QVERIFY(spool.beginAttempt(location.identity(), "0123456789abcdef0123456789abcdef", killed).ok());
    }
    // A run still going on beside it: its unit is in progress, not interrupted.
    auto running = std::make_unique<ResultsStore>(location, options());
    const ResultRecord inProgress = test::passRecord("running", test::utc(15, 10, 5));
    QVERIFY(running->beginAttempt(inProgress).ok());
    QCOMPARE(running->recoveredAttempts().size(), 1);

    const QList<ResultRecord> recovered = running->recoveredAttempts();
    QCOMPARE(recovered.at(0).id, killed.id);
    QCOMPARE(recovered.at(0).result, UnitResult::Interrupted);
    QCOMPARE(recovered.at(0).failedStep, QStringLiteral("send"));
    QCOMPARE(recovered.at(0).backupPath, killed.backupPath);
    QVERIFY(recovered.at(0).mixedProfile);
    QCOMPARE(recovered.at(0).failureClass, FailureClass::Station);
    QCOMPARE(RecoveredAttemptsText(recovered, Language(Language::kEnglish)),
             QStringLiteral("1 units of an earlier run that ended mid-cycle were recorded as interrupted: killed (send)"));
    {
        ResultsStore beside(location, options());
        QCOMPARE(beside.recoveredAttempts().size(), 0); // the running unit is left alone
    }

    // The running store ends without closing its unit (as a station whose window is closed mid-unit
    // would not): the next start closes it.
    running.reset();
    ResultsStore next(location, options());
    QCOMPARE(next.recoveredAttempts().size(), 1);
    QCOMPARE(next.recoveredAttempts().at(0).unitSerial, QStringLiteral("running"));
    QCOMPARE(next.recoveredAttempts().at(0).result, UnitResult::Interrupted);
    QTRY_COMPARE_WITH_TIMEOUT(next.flush(QDeadlineTimer(2000)).status.spooled, 0, 10000);
    const QList<ResultRecord> back = listed(location);
    QCOMPARE(serialsOf(back), (QStringList{"killed", "running"}));
    for (const ResultRecord &record : back) {
        QCOMPARE(record.result, UnitResult::Interrupted);
        QCOMPARE(record.errorCode, QStringLiteral("interrupted"));
    }
}

void TestResultsStore::targetsThatCanNeverWork_data()
{
    QTest::addColumn<QString>("target"); ///< "sqlite:…" with DIR for the test's folder, or a PostgreSQL case
    QTest::addColumn<ResultsProblem>("problem");
    QTest::addColumn<QString>("says");
    QTest::addRow("sqlite: a folder") << "sqlite:DIR" << ResultsProblem::CannotWrite << "not a regular file";
    QTest::addRow("sqlite: a fifo") << "sqlite:DIR/fifo" << ResultsProblem::CannotWrite << "not a regular file";
    QTest::addRow("sqlite: not a database") << "sqlite:DIR/notes.txt" << ResultsProblem::CannotWrite << "not a database";
    QTest::addRow("sqlite: a newer schema") << "sqlite:DIR/newer.sqlite" << ResultsProblem::NewerSchema << "schema version";
    QTest::addRow("postgresql: a newer schema") << "postgresql:newer" << ResultsProblem::NewerSchema << "schema version";
    QTest::addRow("postgresql: a role that may only read") << "postgresql:reader" << ResultsProblem::CannotWrite << "no right to insert";
    // Waiting helps these: their records are spooled.
    QTest::addRow("sqlite: a folder not mounted") << "sqlite:DIR/share/results.sqlite" << ResultsProblem::None << "";
    QTest::addRow("postgresql: no server") << "postgresql://kennwerk@/results?host=DIR/no-server" << ResultsProblem::None << "";
}

void TestResultsStore::targetsThatCanNeverWork()
{
    QFETCH(QString, target);
    QFETCH(ResultsProblem, problem);
    QFETCH(QString, says);
    target.replace("DIR", m_dir->path());
    writeText(m_dir->filePath("notes.txt"), "shopping list\nnot a database at all, but more than a page of text?\n");
    QVERIFY(QProcess::execute("mkfifo", {m_dir->filePath("fifo")}) == 0);
    ResultsLocation location;
    if (target.startsWith("postgresql:") && !target.startsWith("postgresql://")) {
        newDatabase(Backend::Postgresql, &location);
    } else {
        const ParsedResultsLocation parsed = ParseResultsLocation(target);
        QVERIFY(parsed.location);
        location = *parsed.location;
    }
    if (target.endsWith("newer") || target.endsWith("newer.sqlite")) {
        ResultsDatabase database(location);
        QVERIFY(database.open(ResultsDatabase::Purpose::Write).ok());
        database.close();
        QVERIFY(RawConnection(location).exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(kResultsSchemaVersion + 1)));
    }
    if (target.endsWith("reader")) {
        ResultsDatabase database(location);
        QVERIFY(database.open(ResultsDatabase::Purpose::Write).ok());
        database.close();
        const QString role = "reader_" + QUuid::createUuid().toString(QUuid::Id128);
        const RawConnection admin(location);
        QVERIFY(admin.exec("CREATE ROLE " + role + " LOGIN"));
        QVERIFY(admin.exec("GRANT SELECT ON unit_results, schema_version TO " + role));
        location.user = role;
    }
    const ResultsError error = CheckResultsTarget(location, 20);
    QCOMPARE(error.problem, problem);
    const QString text = ResultsErrorText(error, Language(Language::kEnglish));
    QVERIFY2(text.contains(says), qPrintable(text));
}

void TestResultsStore::schemaVersion1IsMigrated()
{
    QFETCH(Backend, backend);
    ResultsLocation location;
    newDatabase(backend, &location);
    const bool sqlite = backend == Backend::Sqlite;
    {
        // The tables as the first version of this program made them, with three records.
        const RawConnection raw(location);
        QVERIFY(raw.open());
        const QString create = QStringLiteral(
            "CREATE TABLE unit_results (arrival %1, record_id %2 NOT NULL UNIQUE,"
            " unit_serial TEXT NOT NULL, charger_type TEXT NOT NULL, firmware TEXT NOT NULL,"
            " station TEXT NOT NULL, port TEXT NOT NULL, operator TEXT NOT NULL,"
            " started_at %3, ended_at %3, duration_ms %4 NOT NULL,"
            " profile_name TEXT NOT NULL, profile_sha256 TEXT NOT NULL, tool_version TEXT NOT NULL,"
            " result TEXT NOT NULL CHECK (result IN ('pass', 'fail', 'aborted')),"
            " failed_step TEXT NOT NULL, error_text TEXT NOT NULL,"
            " rows_repaired TEXT NOT NULL, rows_repaired_count INTEGER NOT NULL,"
            " backup_path TEXT NOT NULL, sheet_path TEXT NOT NULL)")
                                   .arg(sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY",
                                        sqlite ? "TEXT" : "UUID", sqlite ? "TEXT" : "TIMESTAMPTZ", sqlite ? "INTEGER" : "BIGINT");
        QVERIFY(raw.exec(create));
        QVERIFY(raw.exec("CREATE INDEX unit_results_started ON unit_results (started_at)"));
        QVERIFY(raw.exec("CREATE INDEX unit_results_serial ON unit_results (unit_serial, started_at)"));
        QVERIFY(raw.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
        QVERIFY(raw.exec("INSERT INTO schema_version (version) VALUES (1)"));
        const QStringList serials{"A", "B", "A"};
        for (int i = 0; i < serials.size(); ++i) {
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO unit_results (record_id, unit_serial, charger_type, firmware, station,"
                                            " port, operator, started_at, ended_at, duration_ms, profile_name, profile_sha256,"
                                            " tool_version, result, failed_step, error_text, rows_repaired, rows_repaired_count,"
                                            " backup_path, sheet_path) VALUES ('%1', '%2', 'ZLT 519', '2.04', 's', 'p', 'o',"
                                            " '2026-12-15T10:0%3:00.000Z', '2026-12-15T10:0%3:30.000Z', 30000, 'x.pfl', '', '',"
                                            " 'fail', 'send', 'lost', '[]', 0, '', '')")
                                 .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), serials.at(i))
                                 .arg(i)));
        }
    }
    ResultsStore store(location, options());
    ResultRecord retest = test::fullRecord("A", test::utc(15, 11, 0));
    retest.result = UnitResult::Interrupted; // a result the first version did not know
    QVERIFY(store.keep(retest).ok());
    QCOMPARE(store.flush().status.written, 1);

    QCOMPARE(RawConnection(location).column("SELECT version FROM schema_version"), QStringList{QString::number(kResultsSchemaVersion)});
    const QList<ResultRecord> back = listed(location);
    QCOMPARE(serialsOf(back), (QStringList{"A", "B", "A", "A"}));
    QList<int> attempts;
    for (const ResultRecord &record : back)
        attempts << record.attempt;
    QCOMPARE(attempts, (QList<int>{1, 1, 2, 3}));
    QCOMPARE(back.at(0).errorText, QStringLiteral("lost"));
    QCOMPARE(back.at(0).errorCode, QString());
    ResultRecord expected = retest;
    expected.attempt = 3;
    QCOMPARE(ResultRecordToJson(back.at(3)), ResultRecordToJson(expected));
}

void TestResultsStore::spoolFindsItsDatabaseByIdentity()
{
    // Spooled by an earlier program under one spelling of the URL, forwarded under another.
    QString url;
    QString why;
    test::makePostgresDatabase(test::PostgresServer::Shared, &url, &why);
    QVERIFY2(!url.isEmpty(), qPrintable(why));
    const ResultsLocation spelled = *ParseResultsLocation(url + "&application_name=line3").location;
    const ResultsLocation plain = *ParseResultsLocation(url).location;
    QVERIFY(spelled.shown() != plain.shown());
    QCOMPARE(spelled.identity(), plain.identity());
    {
        ResultsSpool spool(options().spoolPath);
        QVERIFY(spool.open().ok());
        QVERIFY(spool.append(spelled.shown(), numberedRecords(2)).ok());
    }
    ResultsStore store(plain, options());
    QCOMPARE(store.flush().status.written, 2);
    QCOMPARE(store.status().spooledForOthers, 0);
    QCOMPARE(RawConnection(plain).arrivals(), serialsOf(numberedRecords(2)));
}

QTEST_GUILESS_MAIN(TestResultsStore)
#include "tst_results_store.moc"
