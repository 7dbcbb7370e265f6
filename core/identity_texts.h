#pragma once

#include <QLocale>
#include <QString>

namespace kw {

class Capsule;

/// The charger's identity as shown to the user, decoded from the identity rows of the capsule.
int GetDeviceTypeNumber(const Capsule &capsule);
QString GetDeviceTypeText(const Capsule &capsule);
QString GetSerialNumberText(const Capsule &capsule);
QString GetProductionDateText(const Capsule &capsule);
/// Version with two decimals, in the decimal separator of locale.
QString GetFirmwareVersionText(const Capsule &capsule, const QLocale &locale = QLocale());

} // namespace kw
