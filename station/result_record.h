#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kw {

/// How one unit's cycle ended.
enum class UnitResult {
    Pass,    ///< every step ran and the read-back proved the profile
    Fail,    ///< a step failed
    Aborted, ///< the station was stopped during the cycle
    /// The station ended during the cycle without closing it (killed, powered off): the record was
    /// closed by the next start of a station with the same spool, with what was known then.
    Interrupted,
};

/// Where the cause of a failure lies, for a line that asks whether to check the station or the unit.
enum class FailureClass {
    None,    ///< a pass, or not known
    Station, ///< the port, cable, adapter, results or sheet folder: the unit may well be good
    Unit,    ///< the charger refused a row, read back different, sent no whole identity
};

/// "", "station", "unit": the word the databases, CSV and JSON hold.
QString FailureClassKey(FailureClass failureClass);
FailureClass FailureClassFromKey(QStringView key);

/// How long one step of a unit's cycle took.
struct StepTime
{
    QString step; ///< a step key as failedStep holds it ("backup", "send", …)
    qint64 ms = 0;

    friend bool operator==(const StepTime &, const StepTime &) = default;
};

/// "pass", "fail", "aborted": the word the databases, CSV and JSON hold (never translated).
QString UnitResultKey(UnitResult result);
std::optional<UnitResult> UnitResultFromKey(QStringView key);

/// The record of one unit and one cycle at a station port: what was programmed, where, by whom,
/// when and with what outcome. A value; every field is as the station found it (empty when it could
/// not be known, never a placeholder).
struct ResultRecord
{
    /// Made with the record and kept by every copy: the shared database takes a record id once, so
    /// forwarding the same record again (from a spool, after a crash) never doubles it.
    QUuid id = QUuid::createUuid();
    QString unitSerial;
    QString chargerType;
    QString firmware;
    QString station;
    QString port;         ///< the device the port opened (a /dev/serial/by-path/… name stays one)
    QString operatorName;
    QDateTime start;      ///< UTC, to the millisecond
    QDateTime end;        ///< UTC, to the millisecond
    qint64 durationMs = 0;
    QString profileName;
    QString profileSha256; ///< of the profile file's bytes, lower-case hex
    QString toolVersion;
    UnitResult result = UnitResult::Aborted;
    QString failedStep;   ///< the step that failed or was aborted; empty for a pass
    QString errorText;
    /// A stable name of the error ("line-lost", "row-refused", …); empty for a pass. errorText words it.
    QString errorCode;
    FailureClass failureClass = FailureClass::None;
    /// The charger may hold some rows of the sent profile and some of the one before: backupPath
    /// restores it.
    bool mixedProfile = false;
    QList<StepTime> stepTimes; ///< in the order the steps ran
    /// The how-many-th record of this serial in the results database (a retest counts up); 0 until the
    /// database took the record.
    int attempt = 0;
    QStringList rowsRepaired; ///< the rows that needed a repair, as the station names them
    QString backupPath;
    QString sheetPath;

    qsizetype rowsRepairedCount() const { return rowsRepaired.size(); }

    friend bool operator==(const ResultRecord &, const ResultRecord &) = default;
};

/// A time as every form of a record writes it: ISO 8601 in UTC with milliseconds,
/// "2026-12-15T10:41:07.123Z"; empty for an invalid time. Sorts as text in time order.
QString RecordTimeText(const QDateTime &time);
/// RecordTimeText back; invalid for empty or malformed text.
QDateTime RecordTimeFromText(const QString &text);

/// The step times as JSON text, {"backup": 1234, "send": 20345, …}, and back.
QString StepTimesText(const QList<StepTime> &times);
QList<StepTime> StepTimesFromText(const QString &text);

/// The JSON form (kennwerk-cli results --json, the station's --json and the spool):
/// {"id", "serial", "chargerType", "firmware", "station", "port", "operator", "start", "end",
///  "durationMs", "profileName", "profileSha256", "toolVersion", "result", "failedStep", "error",
///  "rowsRepaired": [...], "rowsRepairedCount", "backupPath", "sheetPath", "errorCode",
///  "failureClass", "mixedProfile", "stepMs": {step: ms, …}, "attempt"}.
QJsonObject ResultRecordToJson(const ResultRecord &record);
/// The JSON form back; empty when the id, the result or a time is malformed.
std::optional<ResultRecord> ResultRecordFromJson(const QJsonObject &object);

/// The CSV form (RFC 4180: fields quoted where needed, CR LF line ends): the header row and one row
/// per record, in the same column order. The repaired rows are one field, joined by "; ".
QByteArray ResultCsvHeader();
QByteArray ResultCsvRow(const ResultRecord &record);
/// text as one CSV field: quoted, with quotes doubled, when it holds a comma, a quote, CR or LF or
/// starts or ends with a blank. A field that a spreadsheet would take for a formula (it starts with
/// =, +, -, @, a tab or CR) gets a leading ' so that it stays text.
QString CsvField(const QString &text);

} // namespace kw
