#pragma once

// Result records for the tests of the results store and of kennwerk-cli results: every field set,
// with text that needs care in every form (quotes, commas, line breaks, non-ASCII).

#include "result_record.h"

#include <QDateTime>
#include <QTimeZone>

namespace kw::test {

/// A failed unit with every field set; start in UTC, to the millisecond.
inline ResultRecord fullRecord(const QString &serial, const QDateTime &start)
{
    ResultRecord record;
    record.unitSerial = serial;
    record.chargerType = QStringLiteral("ZLT519");
    record.firmware = QStringLiteral("2.17");
    record.station = QStringLiteral("Linie 3, Platz \"Süd\"");
    record.port = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
    record.operatorName = QStringLiteral("Jürgen Weiß");
    record.start = start;
    record.end = start.addMSecs(83'417);
    record.durationMs = 83'417;
    record.profileName = QStringLiteral("Blei 24V, 120Ah.pfl");
    record.profileSha256 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    record.toolVersion = QStringLiteral("2.0.4");
    record.result = UnitResult::Fail;
    record.failedStep = QStringLiteral("read back");
    record.errorText = QStringLiteral("Rows differ:\nBatterie_Nennspannung, \"Ladeschluss\"");
    record.rowsRepaired = {QStringLiteral("Batterie_Nennspannung"), QStringLiteral("Section 2: Typ_Vorwaerts_Bedingung_1")};
    record.backupPath = QStringLiteral("/srv/station/backups/ZLT519-23456/2026-12-15T10-41-07Z.pfl");
    record.sheetPath = QStringLiteral("/srv/station/sheets/ZLT519-23456.pdf");
    record.errorCode = QStringLiteral("read-back-different");
    record.failureClass = FailureClass::Unit;
    record.mixedProfile = true;
    record.stepTimes = {{QStringLiteral("identity"), 412}, {QStringLiteral("backup"), 20'113}, {QStringLiteral("send"), 31'870},
                        {QStringLiteral("read-back"), 31'022}};
    return record;
}

/// A passed unit with only what a pass has.
inline ResultRecord passRecord(const QString &serial, const QDateTime &start)
{
    ResultRecord record;
    record.unitSerial = serial;
    record.chargerType = QStringLiteral("ZLT519");
    record.station = QStringLiteral("station-1");
    record.port = QStringLiteral("/dev/ttyUSB0");
    record.start = start;
    record.end = start.addSecs(61);
    record.durationMs = 61'000;
    record.result = UnitResult::Pass;
    return record;
}

inline QDateTime utc(int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace kw::test
