#pragma once

#include <QLocale>
#include <QString>

namespace kw {

class Capsule;

/// The charger's identity as shown to the user, decoded from the identity rows of the capsule.
int GetDeviceTypeNumber(const Capsule &capsule);
QString GetDeviceTypeText(const Capsule &capsule);
/// The type as a record names it: GetDeviceTypeText for a type digit the identity texts know (0 to 26),
/// else "unknown (type digit N)", never a type the charger did not name.
QString RecordedDeviceTypeText(const Capsule &capsule);
QString GetSerialNumberText(const Capsule &capsule);
QString GetProductionDateText(const Capsule &capsule);
/// The charger's name in file and folder names, from its whole identity: "ZLT519-23456" for a type
/// digit of 0 to 26 and a serial number's high word of 0, as the type and serial number are shown.
/// Any other type digit is named as it is ("ZLT5xx-type27-23456"), and a high word other than 0
/// follows the low word ("ZLT519-23456-hi1"), so that no two chargers share a name.
QString ChargerFileName(const Capsule &capsule);
/// Version with two decimals, in the decimal separator of locale.
QString GetFirmwareVersionText(const Capsule &capsule, const QLocale &locale = QLocale());

} // namespace kw
