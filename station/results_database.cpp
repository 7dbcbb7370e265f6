#include "results_database.h"

#include "results_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace kw {

namespace {

/// Serialises the first use of a shared PostgreSQL database: stations that start together make the
/// tables once. Any number; it only has to be the same in every program that makes these tables.
constexpr qint64 kSchemaLockKey = 0x4b57'5245'5355'4c54; // "KWRESULT"

/// The columns a record is written to and read from, in one order.
const QStringList kColumns{
    QStringLiteral("record_id"),     QStringLiteral("unit_serial"),  QStringLiteral("charger_type"),
    QStringLiteral("firmware"),      QStringLiteral("station"),      QStringLiteral("port"),
    QStringLiteral("operator"),      QStringLiteral("started_at"),   QStringLiteral("ended_at"),
    QStringLiteral("duration_ms"),   QStringLiteral("profile_name"), QStringLiteral("profile_sha256"),
    QStringLiteral("tool_version"),  QStringLiteral("result"),       QStringLiteral("failed_step"),
    QStringLiteral("error_text"),    QStringLiteral("rows_repaired"), QStringLiteral("rows_repaired_count"),
    QStringLiteral("backup_path"),   QStringLiteral("sheet_path"),
};
constexpr int kStartColumn = 7;
constexpr int kEndColumn = 8;

/// The results table; %1 the arrival column, %2 the id's type, %3 a time's type, %4 a 64-bit number.
/// arrival keeps the order in which the database took the records; text columns are never NULL, a
/// time is NULL when the station could not know it.
constexpr char kCreateResults[] =
    "CREATE TABLE unit_results ("
    " arrival %1,"
    " record_id %2 NOT NULL UNIQUE,"
    " unit_serial TEXT NOT NULL, charger_type TEXT NOT NULL, firmware TEXT NOT NULL,"
    " station TEXT NOT NULL, port TEXT NOT NULL, operator TEXT NOT NULL,"
    " started_at %3, ended_at %3, duration_ms %4 NOT NULL,"
    " profile_name TEXT NOT NULL, profile_sha256 TEXT NOT NULL, tool_version TEXT NOT NULL,"
    " result TEXT NOT NULL CHECK (result IN ('pass', 'fail', 'aborted')),"
    " failed_step TEXT NOT NULL, error_text TEXT NOT NULL,"
    " rows_repaired TEXT NOT NULL, rows_repaired_count INTEGER NOT NULL,"
    " backup_path TEXT NOT NULL, sheet_path TEXT NOT NULL)";

/// Never a null string: a null binds as NULL, and the text columns hold none.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariant timeText(const QDateTime &time)
{
    return time.isValid() ? QVariant(RecordTimeText(time)) : QVariant(QMetaType::fromType<QString>());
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
            return failure(ResultsProblem::Unreachable, error);
        return {};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    db.setHostName(m_location.host);
    if (m_location.port != -1)
        db.setPort(m_location.port);
    db.setDatabaseName(m_location.database);
    db.setUserName(m_location.user);
    // No password is ever set: libpq reads ~/.pgpass or PGPASSWORD itself.
    db.setConnectOptions(m_location.connectOptions.join(QLatin1Char(';')));
    if (!db.open())
        return failure(ResultsProblem::Unreachable, db.lastError());
    return {};
}

ResultsError ResultsDatabase::open(Purpose purpose)
{
    close();
    if (sqlite()) {
        const QFileInfo file(m_location.sqlitePath);
        if (purpose == Purpose::Read && !file.exists())
            return {ResultsProblem::NotFound, m_location.shown(), {}};
        // Only the default file's folder is made: a missing folder of a named file may be a share
        // that is not mounted, and a new file there would hide the results from the other stations.
        if (purpose == Purpose::Write && m_location.inDataFolder)
            QDir().mkpath(file.absolutePath());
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
    return {};
}

ResultsError ResultsDatabase::prepareSchema(Purpose purpose, int *version)
{
    QSqlDatabase db = connection();
    const bool write = purpose == Purpose::Write;
    const ResultsProblem problem = write ? ResultsProblem::WriteFailed : ResultsProblem::ReadFailed;
    auto fail = [&](const QSqlError &error) {
        ExecSql(db, QStringLiteral("ROLLBACK"));
        return failure(problem, error);
    };
    if (const QSqlError error = ExecSql(db, write ? beginSql() : QStringLiteral("BEGIN")); error.isValid())
        return failure(problem, error);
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
        const QString create = QString::fromLatin1(kCreateResults)
                                   .arg(sqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                                 : QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"),
                                        sqlite() ? QStringLiteral("TEXT") : QStringLiteral("UUID"),
                                        sqlite() ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMPTZ"),
                                        sqlite() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT"));
        for (const QString &sql : {create, QStringLiteral("CREATE INDEX unit_results_started ON unit_results (started_at)"),
                                   QStringLiteral("CREATE INDEX unit_results_serial ON unit_results (unit_serial, started_at)"),
                                   QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(kResultsSchemaVersion)}) {
            if (const QSqlError error = ExecSql(db, sql); error.isValid())
                return fail(error);
        }
        *version = kResultsSchemaVersion;
    }
    if (const QSqlError error = ExecSql(db, write ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")); error.isValid())
        return fail(error);
    return {};
}

ResultsError ResultsDatabase::insert(const QList<ResultRecord> &records)
{
    if (!m_open)
        return {ResultsProblem::Unreachable, m_location.shown(), {}};
    if (records.isEmpty())
        return {};
    QSqlDatabase db = connection();
    QStringList values;
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        values << (i == kStartColumn || i == kEndColumn ? textAsTime() : QStringLiteral("?"));
    const QString sql = QStringLiteral("INSERT INTO unit_results (%1) VALUES (%2) ON CONFLICT (record_id) DO NOTHING")
                            .arg(kColumns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    if (const QSqlError error = ExecSql(db, beginSql()); error.isValid())
        return failure(ResultsProblem::WriteFailed, error);
    QSqlQuery query(db);
    auto fail = [&](const QSqlError &error) {
        query.finish();
        ExecSql(db, QStringLiteral("ROLLBACK"));
        return failure(ResultsProblem::WriteFailed, error);
    };
    if (!query.prepare(sql))
        return fail(query.lastError());
    for (const ResultRecord &record : records) {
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
        };
        static_assert(std::size(fields) == 20);
        for (int i = 0; i < int(std::size(fields)); ++i)
            query.bindValue(i, fields[i]);
        if (!query.exec())
            return fail(query.lastError());
    }
    query.finish();
    if (const QSqlError error = ExecSql(db, QStringLiteral("COMMIT")); error.isValid())
        return fail(error);
    return {};
}

ResultsListing ResultsDatabase::records(const ResultsFilter &filter) const
{
    if (!m_open)
        return {{}, {ResultsProblem::Unreachable, m_location.shown(), {}}};
    if (!m_hasTables)
        return {};
    QStringList columns = kColumns;
    columns[kStartColumn] = timeAsText(columns[kStartColumn]);
    columns[kEndColumn] = timeAsText(columns[kEndColumn]);
    QString sql = QStringLiteral("SELECT %1 FROM unit_results WHERE 1 = 1").arg(columns.join(QStringLiteral(", ")));
    if (!filter.serial.isEmpty())
        sql += QStringLiteral(" AND unit_serial = ?");
    if (filter.since.isValid())
        sql += QStringLiteral(" AND started_at >= %1").arg(textAsTime());
    sql += QStringLiteral(" ORDER BY started_at NULLS FIRST, arrival");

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
    while (query.next()) {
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
        listing.records << record;
    }
    if (query.lastError().isValid())
        return {{}, failure(ResultsProblem::ReadFailed, query.lastError())};
    return listing;
}

} // namespace kw
