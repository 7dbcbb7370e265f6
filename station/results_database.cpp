#include "results_database.h"

#include "private_files.h"
#include "results_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace kw {

namespace {

/// Serialises the first use of a shared PostgreSQL database: stations that start together make the
/// tables once. Any number; it only has to be the same in every program that makes these tables.
constexpr qint64 kSchemaLockKey = 0x4b57'5245'5355'4c54; // "KWRESULT"

/// How long one statement, and one wait for a lock, may take on the server before it gives up.
constexpr int kStatementTimeoutMs = 10'000;
constexpr int kLockTimeoutMs = 5'000;

/// The columns a record is written to and read from, in one order. attempt is the database's own:
/// it is counted when the record is taken.
const QStringList kColumns{
    QStringLiteral("record_id"),     QStringLiteral("unit_serial"),  QStringLiteral("charger_type"),
    QStringLiteral("firmware"),      QStringLiteral("station"),      QStringLiteral("port"),
    QStringLiteral("operator"),      QStringLiteral("started_at"),   QStringLiteral("ended_at"),
    QStringLiteral("duration_ms"),   QStringLiteral("profile_name"), QStringLiteral("profile_sha256"),
    QStringLiteral("tool_version"),  QStringLiteral("result"),       QStringLiteral("failed_step"),
    QStringLiteral("error_text"),    QStringLiteral("rows_repaired"), QStringLiteral("rows_repaired_count"),
    QStringLiteral("backup_path"),   QStringLiteral("sheet_path"),   QStringLiteral("error_code"),
    QStringLiteral("failure_class"), QStringLiteral("mixed_profile"), QStringLiteral("step_ms"),
    QStringLiteral("attempt"),
};
constexpr int kStartColumn = 7;
constexpr int kEndColumn = 8;
constexpr int kAttemptColumn = 24;
/// The columns that came with schema version 2, with what a version 1 table reads as for them.
constexpr int kFirstVersion2Column = 20;
const QStringList kVersion1Defaults{QStringLiteral("''"), QStringLiteral("''"), QStringLiteral("0"),
                                    QStringLiteral("'{}'"), QStringLiteral("0")};

/// The results table; %1 the arrival column, %2 the id's type, %3 a time's type, %4 a 64-bit number,
/// %5 the table's name. arrival keeps the order in which the database took the records; text columns
/// are never NULL, a time is NULL when the station could not know it.
constexpr char kCreateResults[] =
    "CREATE TABLE %5 ("
    " arrival %1,"
    " record_id %2 NOT NULL UNIQUE,"
    " unit_serial TEXT NOT NULL, charger_type TEXT NOT NULL, firmware TEXT NOT NULL,"
    " station TEXT NOT NULL, port TEXT NOT NULL, operator TEXT NOT NULL,"
    " started_at %3, ended_at %3, duration_ms %4 NOT NULL,"
    " profile_name TEXT NOT NULL, profile_sha256 TEXT NOT NULL, tool_version TEXT NOT NULL,"
    " result TEXT NOT NULL CHECK (result IN ('pass', 'fail', 'aborted', 'interrupted')),"
    " failed_step TEXT NOT NULL, error_text TEXT NOT NULL,"
    " rows_repaired TEXT NOT NULL, rows_repaired_count INTEGER NOT NULL,"
    " backup_path TEXT NOT NULL, sheet_path TEXT NOT NULL,"
    " error_code TEXT NOT NULL DEFAULT '', failure_class TEXT NOT NULL DEFAULT '',"
    " mixed_profile INTEGER NOT NULL DEFAULT 0, step_ms TEXT NOT NULL DEFAULT '{}',"
    " attempt INTEGER NOT NULL DEFAULT 1)";

/// The columns of version 1, which a migration copies.
constexpr char kVersion1Columns[] =
    "arrival, record_id, unit_serial, charger_type, firmware, station, port, operator, started_at, ended_at,"
    " duration_ms, profile_name, profile_sha256, tool_version, result, failed_step, error_text, rows_repaired,"
    " rows_repaired_count, backup_path, sheet_path";

/// A version 1 record's attempt: its place among the records of its serial, in the order they came.
constexpr char kAttemptOfOld[] = "ROW_NUMBER() OVER (PARTITION BY unit_serial ORDER BY arrival)";

/// Never a null string: a null binds as NULL, and the text columns hold none.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariant timeText(const QDateTime &time)
{
    return time.isValid() ? QVariant(RecordTimeText(time)) : QVariant(QMetaType::fromType<QString>());
}

/// Runs statements in their order until one fails; that one's error, or none.
QSqlError execAll(const QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &sql : statements) {
        if (QSqlError error = ExecSql(db, sql); error.isValid())
            return error;
    }
    return {};
}

/// Binds a record's values to the insert statement, in the order of kColumns.
void bindRecord(QSqlQuery &query, const ResultRecord &record)
{
    const QUuid id = record.id.isNull() ? QUuid::createUuid() : record.id;
    const QVariant fields[] = {
        id.toString(QUuid::WithoutBraces),
        text(record.unitSerial),
        text(record.chargerType),
        text(record.firmware),
        text(record.station),
        text(record.port),
        text(record.operatorName),
        timeText(record.start),
        timeText(record.end),
        record.durationMs,
        text(record.profileName),
        text(record.profileSha256),
        text(record.toolVersion),
        UnitResultKey(record.result),
        text(record.failedStep),
        text(record.errorText),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(record.rowsRepaired)).toJson(QJsonDocument::Compact)),
        int(record.rowsRepairedCount()),
        text(record.backupPath),
        text(record.sheetPath),
        text(record.errorCode),
        FailureClassKey(record.failureClass),
        record.mixedProfile ? 1 : 0,
        StepTimesText(record.stepTimes),
        text(record.unitSerial), // the attempt counts the records of this serial
    };
    static_assert(std::size(fields) == 25);
    for (int i = 0; i < int(std::size(fields)); ++i)
        query.bindValue(i, fields[i]);
}

/// The record in the row the query is on, its columns in the order of kColumns.
ResultRecord recordAt(const QSqlQuery &query)
{
    ResultRecord record;
    record.id = QUuid::fromString(query.value(0).toString());
    record.unitSerial = query.value(1).toString();
    record.chargerType = query.value(2).toString();
    record.firmware = query.value(3).toString();
    record.station = query.value(4).toString();
    record.port = query.value(5).toString();
    record.operatorName = query.value(6).toString();
    record.start = RecordTimeFromText(query.value(7).toString());
    record.end = RecordTimeFromText(query.value(8).toString());
    record.durationMs = query.value(9).toLongLong();
    record.profileName = query.value(10).toString();
    record.profileSha256 = query.value(11).toString();
    record.toolVersion = query.value(12).toString();
    record.result = UnitResultFromKey(query.value(13).toString()).value_or(UnitResult::Aborted);
    record.failedStep = query.value(14).toString();
    record.errorText = query.value(15).toString();
    for (const QJsonValue &row : QJsonDocument::fromJson(query.value(16).toString().toUtf8()).array())
        record.rowsRepaired << row.toString();
    record.backupPath = query.value(18).toString();
    record.sheetPath = query.value(19).toString();
    record.errorCode = query.value(20).toString();
    record.failureClass = FailureClassFromKey(query.value(21).toString());
    record.mixedProfile = query.value(22).toInt() != 0;
    record.stepTimes = StepTimesFromText(query.value(23).toString());
    record.attempt = query.value(24).toInt();
    return record;
}

} // namespace

ResultsDatabase::ResultsDatabase(ResultsLocation location, int busyTimeoutMs)
    : m_location(std::move(location)), m_busyTimeoutMs(busyTimeoutMs), m_name(NewConnectionName(QStringLiteral("kennwerk-results")))
{
}

ResultsDatabase::~ResultsDatabase()
{
    close();
}

QSqlDatabase ResultsDatabase::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

ResultsError ResultsDatabase::failure(ResultsProblem problem, const QSqlError &error) const
{
    return {problem, m_location.shown(), SqlErrorText(error)};
}

void ResultsDatabase::close()
{
    m_open = false;
    m_hasTables = false;
    RemoveConnection(m_name);
}

QString ResultsDatabase::beginSql() const
{
    return sqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString ResultsDatabase::timeAsText(const QString &column) const
{
    if (sqlite())
        return column;
    return QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')").arg(column);
}

QString ResultsDatabase::textAsTime() const
{
    return sqlite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS TIMESTAMPTZ)");
}

ResultsError ResultsDatabase::openConnection()
{
    const QString driver = sqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return {ResultsProblem::DriverMissing, m_location.shown(), driver};
    if (sqlite()) {
        if (const QSqlError error = OpenSqliteFile(m_name, m_location.sqlitePath, m_busyTimeoutMs); error.isValid())
            return failure(problemOf(error, ResultsProblem::Unreachable), error);
        return {};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    db.setHostName(m_location.host);
    if (m_location.port != -1)
        db.setPort(m_location.port);
    db.setDatabaseName(m_location.database);
    db.setUserName(m_location.user);
    // No password is ever set: libpq reads ~/.pgpass or PGPASSWORD itself.
    QStringList options = m_location.connectOptions;
    // A server that went away without a word (a cable, a host that froze) is found by the keep-alives;
    // data the server does not acknowledge gives up after tcp_user_timeout. Unix sockets ignore both.
    for (const char *option : {"keepalives=1", "keepalives_idle=5", "keepalives_interval=2", "keepalives_count=3",
                               "tcp_user_timeout=10000"}) {
        const QString keyword = QString::fromLatin1(option).section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        if (std::none_of(options.cbegin(), options.cend(), [&](const QString &given) { return given.startsWith(keyword); }))
            options << QString::fromLatin1(option);
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open())
        return failure(ResultsProblem::Unreachable, db.lastError());
    // A lock another session holds, or a statement the server cannot finish, ends with an error the
    // writer handles (the records wait in the spool) instead of holding it without end.
    for (const QString &sql : {QStringLiteral("SET statement_timeout = %1").arg(kStatementTimeoutMs),
                               QStringLiteral("SET lock_timeout = %1").arg(kLockTimeoutMs)}) {
        if (const QSqlError error = ExecSql(db, sql); error.isValid())
            return failure(ResultsProblem::Unreachable, error);
    }
    return {};
}

ResultsProblem ResultsDatabase::problemOf(const QSqlError &error, ResultsProblem otherwise) const
{
    const QString code = error.nativeErrorCode();
    if (sqlite()) {
        // SQLite's primary codes (the low byte of an extended one): 8 read only, 26 not a database.
        bool ok = false;
        const int primary = code.toInt(&ok) & 0xff;
        if (ok && (primary == 8 || primary == 26))
            return ResultsProblem::CannotWrite;
        return otherwise;
    }
    // SQLSTATE: 42501 insufficient privilege, 25006 a read-only transaction (a standby server).
    if (code == QLatin1String("42501") || code == QLatin1String("25006"))
        return ResultsProblem::CannotWrite;
    return otherwise;
}

ResultsError ResultsDatabase::open(Purpose purpose)
{
    close();
    if (sqlite()) {
        const QFileInfo file(m_location.sqlitePath);
        if (purpose == Purpose::Read && !file.exists())
            return {ResultsProblem::NotFound, m_location.shown(), {}};
        // Opened, a fifo would hold the writer for ever, and a folder or device is no database anyway.
        if (file.exists() && !file.isFile())
            return {ResultsProblem::CannotWrite, m_location.shown(), QStringLiteral("not a regular file")};
        if (purpose == Purpose::Write && file.isFile() && !file.isWritable())
            return {ResultsProblem::CannotWrite, m_location.shown(), QStringLiteral("the file is read-only")};
        // Only the default file's folder is made: a missing folder of a named file may be a share
        // that is not mounted, and a new file there would hide the results from the other stations.
        if (purpose == Purpose::Write && m_location.inDataFolder)
            MakePrivateFolder(file.absolutePath());
        if (purpose == Purpose::Write && QFileInfo(file.absolutePath()).isDir())
            MakePrivateFileIfMissing(m_location.sqlitePath);
    }
    if (ResultsError error = openConnection()) {
        close();
        return error;
    }
    int version = 0;
    if (ResultsError error = prepareSchema(purpose, &version)) {
        close();
        return error;
    }
    m_open = true;
    m_hasTables = version > 0;
    m_version = version;
    return {};
}

QString ResultsDatabase::createTableSql(const QString &table) const
{
    return QString::fromLatin1(kCreateResults)
        .arg(sqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"),
             sqlite() ? QStringLiteral("TEXT") : QStringLiteral("UUID"), sqlite() ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMPTZ"),
             sqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT"), table);
}

QStringList ResultsDatabase::indexSql()
{
    return {QStringLiteral("CREATE INDEX unit_results_started ON unit_results (started_at)"),
            QStringLiteral("CREATE INDEX unit_results_serial ON unit_results (unit_serial, started_at)")};
}

QStringList ResultsDatabase::migrationFrom1Sql() const
{
    const QString version = QStringLiteral("UPDATE schema_version SET version = %1").arg(kResultsSchemaVersion);
    if (sqlite()) {
        // SQLite changes no CHECK in place: the table is made anew and the records copied, in order.
        const QString columns = QString::fromLatin1(kVersion1Columns);
        return QStringList{createTableSql(QStringLiteral("unit_results_new")),
                           QStringLiteral("INSERT INTO unit_results_new (%1, attempt) SELECT %1, %2 FROM unit_results ORDER BY arrival")
                               .arg(columns, QString::fromLatin1(kAttemptOfOld)),
                           QStringLiteral("DROP TABLE unit_results"),
                           QStringLiteral("ALTER TABLE unit_results_new RENAME TO unit_results")}
               + indexSql() + QStringList{version};
    }
    return {QStringLiteral("ALTER TABLE unit_results DROP CONSTRAINT unit_results_result_check"),
            QStringLiteral("ALTER TABLE unit_results ADD CONSTRAINT unit_results_result_check"
                           " CHECK (result IN ('pass', 'fail', 'aborted', 'interrupted'))"),
            QStringLiteral("ALTER TABLE unit_results ADD COLUMN error_code TEXT NOT NULL DEFAULT '',"
                           " ADD COLUMN failure_class TEXT NOT NULL DEFAULT '',"
                           " ADD COLUMN mixed_profile INTEGER NOT NULL DEFAULT 0,"
                           " ADD COLUMN step_ms TEXT NOT NULL DEFAULT '{}',"
                           " ADD COLUMN attempt INTEGER NOT NULL DEFAULT 1"),
            QStringLiteral("UPDATE unit_results SET attempt = numbered.attempt FROM (SELECT arrival, %1 AS attempt FROM unit_results)"
                           " AS numbered WHERE unit_results.arrival = numbered.arrival")
                .arg(QString::fromLatin1(kAttemptOfOld)),
            version};
}

ResultsError ResultsDatabase::rolledBack(const QSqlDatabase &db, const QSqlError &error, ResultsProblem problem) const
{
    ExecSql(db, QStringLiteral("ROLLBACK"));
    return failure(problemOf(error, problem), error);
}

ResultsError ResultsDatabase::prepareSchema(Purpose purpose, int *version)
{
    QSqlDatabase db = connection();
    const bool write = purpose == Purpose::Write;
    const ResultsProblem problem = write ? ResultsProblem::WriteFailed : ResultsProblem::ReadFailed;
    auto fail = [&](const QSqlError &error) { return rolledBack(db, error, problem); };
    if (const QSqlError error = ExecSql(db, write ? beginSql() : QStringLiteral("BEGIN")); error.isValid())
        return failure(problemOf(error, problem), error);
    if (write && !sqlite()) {
        if (const QSqlError error = ExecSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey)); error.isValid())
            return fail(error);
    }
    if (!db.tables().contains(QStringLiteral("schema_version"))) {
        if (!write) {
            ExecSql(db, QStringLiteral("ROLLBACK"));
            *version = 0;
            return {};
        }
        if (const QSqlError error = ExecSql(db, QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)")); error.isValid())
            return fail(error);
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")))
        return fail(query.lastError());
    *version = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    if (*version > kResultsSchemaVersion) {
        ExecSql(db, QStringLiteral("ROLLBACK"));
        ResultsError error{ResultsProblem::NewerSchema, m_location.shown(), {}};
        error.version = *version;
        return error;
    }
    if (*version == 0 && write) {
        QStringList statements{createTableSql(QStringLiteral("unit_results"))};
        statements << indexSql() << QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(kResultsSchemaVersion);
        if (const QSqlError error = execAll(db, statements); error.isValid())
            return fail(error);
        *version = kResultsSchemaVersion;
    }
    if (*version == 1 && write) {
        if (const QSqlError error = execAll(db, migrationFrom1Sql()); error.isValid())
            return fail(error);
        *version = kResultsSchemaVersion;
    }
    if (write && !sqlite()) {
        if (ResultsError refused = insertRefused(db, problem))
            return refused;
    }
    if (const QSqlError error = ExecSql(db, write ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")); error.isValid())
        return fail(error);
    return {};
}

ResultsError ResultsDatabase::insertRefused(const QSqlDatabase &db, ResultsProblem problem) const
{
    // A role that may read but not insert, or a standby that takes no writes, would fail every record.
    QSqlQuery may(db);
    if (!may.exec(QStringLiteral("SELECT has_table_privilege('unit_results', 'INSERT'),"
                                 " pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on'")))
        return rolledBack(db, may.lastError(), problem);
    const bool insert = may.next() && may.value(0).toBool();
    const bool readOnly = may.value(1).toBool();
    may.finish();
    if (!insert || readOnly) {
        ExecSql(db, QStringLiteral("ROLLBACK"));
        return {ResultsProblem::CannotWrite, m_location.shown(),
                readOnly ? QStringLiteral("the server takes no writes (read-only)")
                         : QStringLiteral("user %1 has no right to insert into unit_results").arg(m_location.user)};
    }
    return {};
}

QString ResultsDatabase::insertSql() const
{
    QStringList values;
    for (qsizetype i = 0; i < kColumns.size(); ++i) {
        if (i == kStartColumn || i == kEndColumn)
            values << textAsTime();
        else if (i == kAttemptColumn)
            values << QStringLiteral("(SELECT COUNT(*) + 1 FROM unit_results WHERE unit_serial = ?)");
        else
            values << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO unit_results (%1) VALUES (%2) ON CONFLICT (record_id) DO NOTHING")
        .arg(kColumns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

ResultsError ResultsDatabase::insert(const QList<ResultRecord> &records, qint64 *taken)
{
    qint64 newRows = 0;
    if (!m_open)
        return {ResultsProblem::Unreachable, m_location.shown(), {}};
    if (records.isEmpty())
        return {};
    QSqlDatabase db = connection();
    const QString sql = insertSql();
    if (const QSqlError error = ExecSql(db, beginSql()); error.isValid())
        return failure(problemOf(error, ResultsProblem::WriteFailed), error);
    QSqlQuery query(db);
    auto fail = [&](const QSqlError &error) {
        query.finish();
        return rolledBack(db, error, ResultsProblem::WriteFailed);
    };
    if (!query.prepare(sql))
        return fail(query.lastError());
    for (const ResultRecord &record : records) {
        bindRecord(query, record);
        if (!query.exec())
            return fail(query.lastError());
        newRows += std::max(0, query.numRowsAffected());
    }
    query.finish();
    if (const QSqlError error = ExecSql(db, QStringLiteral("COMMIT")); error.isValid())
        return fail(error);
    if (taken)
        *taken = newRows;
    return {};
}

QString ResultsDatabase::selectSql(const ResultsFilter &filter) const
{
    QStringList columns = kColumns;
    columns[kStartColumn] = timeAsText(columns[kStartColumn]);
    columns[kEndColumn] = timeAsText(columns[kEndColumn]);
    if (m_version < 2) {
        for (int i = kFirstVersion2Column; i < int(columns.size()); ++i)
            columns[i] = kVersion1Defaults.at(i - kFirstVersion2Column);
    }
    QString sql = QStringLiteral("SELECT %1 FROM unit_results WHERE 1 = 1").arg(columns.join(QStringLiteral(", ")));
    if (!filter.serial.isEmpty())
        sql += QStringLiteral(" AND unit_serial = ?");
    if (filter.since.isValid())
        sql += QStringLiteral(" AND started_at >= %1").arg(textAsTime());
    sql += QStringLiteral(" ORDER BY started_at NULLS FIRST, arrival");
    return sql;
}

ResultsListing ResultsDatabase::records(const ResultsFilter &filter) const
{
    if (!m_open)
        return {{}, {ResultsProblem::Unreachable, m_location.shown(), {}}};
    if (!m_hasTables)
        return {};
    const QString sql = selectSql(filter);

    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return {{}, failure(ResultsProblem::ReadFailed, query.lastError())};
    int bound = 0;
    if (!filter.serial.isEmpty())
        query.bindValue(bound++, filter.serial);
    if (filter.since.isValid())
        query.bindValue(bound++, RecordTimeText(filter.since));
    if (!query.exec())
        return {{}, failure(ResultsProblem::ReadFailed, query.lastError())};
    ResultsListing listing;
    while (query.next())
        listing.records << recordAt(query);
    if (query.lastError().isValid())
        return {{}, failure(ResultsProblem::ReadFailed, query.lastError())};
    return listing;
}

} // namespace kw
