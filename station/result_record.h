#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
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
    QString port;         ///< as given on the command line (a /dev/serial/by-path/… name stays one)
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

/// The JSON form (kennwerk-cli results --json, the station's --json and the spool):
/// {"id", "serial", "chargerType", "firmware", "station", "port", "operator", "start", "end",
///  "durationMs", "profileName", "profileSha256", "toolVersion", "result", "failedStep", "error",
///  "rowsRepaired": [...], "rowsRepairedCount", "backupPath", "sheetPath"}.
QJsonObject ResultRecordToJson(const ResultRecord &record);
/// The JSON form back; empty when the id, the result or a time is malformed.
std::optional<ResultRecord> ResultRecordFromJson(const QJsonObject &object);

/// The CSV form (RFC 4180: fields quoted where needed, CR LF line ends): the header row and one row
/// per record, in the same column order. The repaired rows are one field, joined by "; ".
QByteArray ResultCsvHeader();
QByteArray ResultCsvRow(const ResultRecord &record);
/// text as one CSV field: quoted, with quotes doubled, when it holds a comma, a quote, CR or LF or
/// starts or ends with a blank.
QString CsvField(const QString &text);

} // namespace kw
