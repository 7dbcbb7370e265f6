/*
 * Turns a unit's record into JSON and CSV, and JSON back into a record. Both forms share the
 * helpers that word the outcome, the failure class, the times and the step times, so a word
 * changed there changes both. Reading back is strict about the id, the outcome and the two times,
 * and lenient about the rest, where a missing key leaves an empty or zero value. CSV goes one way:
 * the header and the rows both pass through one line builder, which escapes each field.
 */
#include "result_record.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kw {

namespace {

struct ResultKey
{
    UnitResult result;
    const char *key;
};

// One table serves both directions. Stored records hold these words: if one changes,
// ResultRecordFromJson returns nothing for older records that carry the old word.
constexpr ResultKey kResultKeys[] = {
    {UnitResult::Pass, "pass"},
    {UnitResult::Fail, "fail"},
    {UnitResult::Aborted, "aborted"},
    {UnitResult::Interrupted, "interrupted"},
};

/// The CSV columns, in their order; the JSON form uses the same names where it can.
constexpr const char *kCsvColumns[] = {
    "id", "serial", "charger_type", "firmware", "station", "port", "operator", "start", "end",
    "duration_ms", "profile_name", "profile_sha256", "tool_version", "result", "failed_step", "error",
    "rows_repaired", "rows_repaired_count", "backup_path", "sheet_path", "error_code", "failure_class",
    "mixed_profile", "step_ms", "attempt",
};

QJsonObject stepTimesJson(const QList<StepTime> &times)
{
    QJsonObject object;
    // A step listed twice keeps its last time, since insert() replaces the value: backup 100, then
    // backup 50, leaves 50.
    for (const StepTime &time : times)
        object.insert(time.step, time.ms);
    return object;
}

/// The steps in the order they ran: JSON objects keep no order, so the known steps go first, in
/// cycle order, and the rest by name.
QList<StepTime> stepTimesFromJson(const QJsonObject &object)
{
    static const QStringList kOrder{QStringLiteral("identity"), QStringLiteral("backup"), QStringLiteral("send"),
                                    QStringLiteral("read-back"), QStringLiteral("repair"), QStringLiteral("sheet")};
    QStringList keys = object.keys();
    // A step outside kOrder ranks as 6, after the known ones at 0 to 5. keys() comes sorted by
    // name and the sort is stable, so the unknown steps stay in name order: backup, identity,
    // send, wipe becomes identity, backup, send, wipe.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const qsizetype ia = kOrder.indexOf(a);
        const qsizetype ib = kOrder.indexOf(b);
        return (ia < 0 ? kOrder.size() : ia) < (ib < 0 ? kOrder.size() : ib);
    });
    QList<StepTime> times;
    for (const QString &key : std::as_const(keys))
        times << StepTime{key, object.value(key).toInteger()};
    return times;
}

// Every field goes through CsvField() before the join, so a comma inside a field can't be taken
// for a separator.
QByteArray csvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << CsvField(field);
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

} // namespace

QString UnitResultKey(UnitResult result)
{
    for (const ResultKey &entry : kResultKeys) {
        if (entry.result == result)
            return QString::fromLatin1(entry.key);
    }
    // A value missing from the table gives an empty string, which UnitResultFromKey() does not
    // accept, so such a record could be written but not read back.
    return {};
}

QString FailureClassKey(FailureClass failureClass)
{
    switch (failureClass) {
    case FailureClass::None:
        break;
    case FailureClass::Station:
        return QStringLiteral("station");
    case FailureClass::Unit:
        return QStringLiteral("unit");
    }
    return QStringLiteral("");
}

// An unknown word counts as None, so it does not cost the whole record, unlike an unknown result.
// The match is case-sensitive.
FailureClass FailureClassFromKey(QStringView key)
{
    if (key == QLatin1String("station"))
        return FailureClass::Station;
    if (key == QLatin1String("unit"))
        return FailureClass::Unit;
    return FailureClass::None;
}

std::optional<UnitResult> UnitResultFromKey(QStringView key)
{
    for (const ResultKey &entry : kResultKeys) {
        if (key == QLatin1String(entry.key))
            return entry.result;
    }
    return std::nullopt;
}

QString RecordTimeText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // The Z in the format is quoted text, not a conversion, so toUTC() has to come first:
    // 11:41:07.123 at +01:00 is written as 10:41:07.123Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"));
}

QDateTime RecordTimeFromText(const QString &text)
{
    // Date and time apart: read as one, the text would be taken as local time first, where a
    // daylight-saving gap has no such time.
    if (text.size() != 24 || text.at(10) != QLatin1Char('T') || text.at(23) != QLatin1Char('Z'))
        return {};
    // The 24 characters are 10 of date, the T, 12 of time and the Z, so the time starts at 11. The
    // size test above comes first because at() needs an index within the text.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz"));
    // The shape alone does not make a time: 2026-02-30 has the right length but is no date.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QJsonObject ResultRecordToJson(const ResultRecord &record)
{
    // ResultRecordFromJson() looks these keys up by the same spelling, so a key renamed on one
    // side only reads back as its default. rowsRepairedCount is derived from the list and is not
    // read back.
    return QJsonObject{
        {"id", record.id.toString(QUuid::WithoutBraces)},
        {"serial", record.unitSerial},
        {"chargerType", record.chargerType},
        {"firmware", record.firmware},
        {"station", record.station},
        {"port", record.port},
        {"operator", record.operatorName},
        {"start", RecordTimeText(record.start)},
        {"end", RecordTimeText(record.end)},
        {"durationMs", record.durationMs},
        {"profileName", record.profileName},
        {"profileSha256", record.profileSha256},
        {"toolVersion", record.toolVersion},
        {"result", UnitResultKey(record.result)},
        {"failedStep", record.failedStep},
        {"error", record.errorText},
        {"rowsRepaired", QJsonArray::fromStringList(record.rowsRepaired)},
        {"rowsRepairedCount", record.rowsRepairedCount()},
        {"backupPath", record.backupPath},
        {"sheetPath", record.sheetPath},
        {"errorCode", record.errorCode},
        {"failureClass", FailureClassKey(record.failureClass)},
        {"mixedProfile", record.mixedProfile},
        {"stepMs", stepTimesJson(record.stepTimes)},
        {"attempt", record.attempt},
    };
}

QString StepTimesText(const QList<StepTime> &times)
{
    // The compact form keeps the text on one line. In a CSV row its quotes are doubled:
    // {"send":20345} becomes "{""send"":20345}".
    return QString::fromUtf8(QJsonDocument(stepTimesJson(times)).toJson(QJsonDocument::Compact));
}

QList<StepTime> StepTimesFromText(const QString &text)
{
    // Text that is not a JSON object gives an empty list, with no sign of the error.
    return stepTimesFromJson(QJsonDocument::fromJson(text.toUtf8()).object());
}

std::optional<ResultRecord> ResultRecordFromJson(const QJsonObject &object)
{
    ResultRecord record;
    // A new ResultRecord already has a fresh random id. It is overwritten even by a malformed one,
    // which parses to a null id and is refused below.
    record.id = QUuid::fromString(object.value("id").toString());
    const std::optional<UnitResult> result = UnitResultFromKey(object.value("result").toString());
    const QString start = object.value("start").toString();
    const QString end = object.value("end").toString();
    record.start = RecordTimeFromText(start);
    record.end = RecordTimeFromText(end);
    // Valid and empty must differ for each time. A good time is valid and not empty, a missing one
    // is empty and invalid, and both pass; malformed text is neither valid nor empty, so the two
    // sides are equal and the record is refused.
    if (record.id.isNull() || !result || record.start.isValid() == start.isEmpty() || record.end.isValid() == end.isEmpty())
        return std::nullopt;
    record.result = *result;
    record.unitSerial = object.value("serial").toString();
    record.chargerType = object.value("chargerType").toString();
    record.firmware = object.value("firmware").toString();
    record.station = object.value("station").toString();
    record.port = object.value("port").toString();
    record.operatorName = object.value("operator").toString();
    record.durationMs = object.value("durationMs").toInteger();
    record.profileName = object.value("profileName").toString();
    record.profileSha256 = object.value("profileSha256").toString();
    record.toolVersion = object.value("toolVersion").toString();
    record.failedStep = object.value("failedStep").toString();
    record.errorText = object.value("error").toString();
    for (const QJsonValue &row : object.value("rowsRepaired").toArray())
        record.rowsRepaired << row.toString();
    record.backupPath = object.value("backupPath").toString();
    record.sheetPath = object.value("sheetPath").toString();
    record.errorCode = object.value("errorCode").toString();
    record.failureClass = FailureClassFromKey(object.value("failureClass").toString());
    record.mixedProfile = object.value("mixedProfile").toBool();
    record.stepTimes = stepTimesFromJson(object.value("stepMs").toObject());
    record.attempt = object.value("attempt").toInt();
    return record;
}

QByteArray ResultCsvHeader()
{
    QStringList columns;
    for (const char *column : kCsvColumns)
        columns << QString::fromLatin1(column);
    return csvLine(columns);
}

QByteArray ResultCsvRow(const ResultRecord &record)
{
    // Fields match kCsvColumns by position alone, so a new column goes into both lists at the same
    // place.
    const QStringList fields{
        record.id.toString(QUuid::WithoutBraces),
        record.unitSerial,
        record.chargerType,
        record.firmware,
        record.station,
        record.port,
        record.operatorName,
        RecordTimeText(record.start),
        RecordTimeText(record.end),
        QString::number(record.durationMs),
        record.profileName,
        record.profileSha256,
        record.toolVersion,
        UnitResultKey(record.result),
        record.failedStep,
        record.errorText,
        record.rowsRepaired.join(QStringLiteral("; ")),
        QString::number(record.rowsRepairedCount()),
        record.backupPath,
        record.sheetPath,
        record.errorCode,
        FailureClassKey(record.failureClass),
        record.mixedProfile ? QStringLiteral("1") : QStringLiteral("0"),
        StepTimesText(record.stepTimes),
        QString::number(record.attempt),
    };
    // Compares the counts only, and only in builds with assertions on; two swapped fields would
    // pass.
    Q_ASSERT(fields.size() == qsizetype(std::size(kCsvColumns)));
    return csvLine(fields);
}

QString CsvField(const QString &field)
{
    // A spreadsheet runs a cell that starts so as a formula (=HYPERLINK(…), +1+2, @SUM): a leading '
    // keeps it text. Numbers that a record writes never start with a sign.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1". The empty test guards front(), which needs at least one character.
    const QString text = !field.isEmpty() && kFormulaStarts.contains(field.front()) ? QLatin1Char('\'') + field : field;
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r'))
                    || text.contains(QLatin1Char('\n')) || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quote)
        return text;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // 5" plug becomes "5"" plug".
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace kw
