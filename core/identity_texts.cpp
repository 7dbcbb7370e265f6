/*
 * Turns the raw identity rows of a capsule into texts for display, records and file names. The
 * display functions cap numbers that are too high, so different raw values can look alike.
 * RecordedDeviceTypeText and ChargerFileName test the whole type digit instead and spell out one
 * they do not know.
 */
#include "identity_texts.h"

#include "capsule.h"
#include "value_helpers.h"

namespace kw {

namespace {

/// The highest type digit a type number is shown for: ZLT 536.
constexpr int kLastTypeDigit = 26;

// The identity rows have high byte 0. A missing row gives -1.
int identity(const Capsule &capsule, int id)
{
    return capsule.GetDataFromCapsule(0, std::uint8_t(id));
}

} // namespace

int GetDeviceTypeNumber(const Capsule &capsule)
{
    // Digit 9 gives 519; digit 30 would give 540 and is capped at 536.
    return MinVal(LoByte(identity(capsule, kParTypeLastDigit)) + 510, 536);
}

QString GetDeviceTypeText(const Capsule &capsule)
{
    return QStringLiteral("ZLT %1").arg(GetDeviceTypeNumber(capsule));
}

QString RecordedDeviceTypeText(const Capsule &capsule)
{
    const int typeDigit = identity(capsule, kParTypeLastDigit);
    // Tests the whole value, not its low byte: 265 has the low byte 9 and would otherwise be
    // recorded as ZLT 519.
    if (typeDigit >= 0 && typeDigit <= kLastTypeDigit)
        return GetDeviceTypeText(capsule);
    return QStringLiteral("unknown (type digit %1)").arg(std::uint32_t(typeDigit));
}

QString GetSerialNumberText(const Capsule &capsule)
{
    return QString::number(MinVal(identity(capsule, kParSerialLsb), 65535));
}

QString ChargerFileName(const Capsule &capsule)
{
    // The rows as unsigned numbers: canonical digits without a sign, so no name can read as another.
    auto digits = [&capsule](int id) { return QString::number(std::uint32_t(identity(capsule, id))); };
    const int typeDigit = identity(capsule, kParTypeLastDigit);
    const bool shownType = typeDigit >= 0 && typeDigit <= kLastTypeDigit;
    QString name = shownType ? QStringLiteral("ZLT%1").arg(510 + typeDigit)
                             : QStringLiteral("ZLT5xx-type") + digits(kParTypeLastDigit);
    name += QLatin1Char('-') + digits(kParSerialLsb);
    if (identity(capsule, kParSerialMsb) != 0)
        name += QStringLiteral("-hi") + digits(kParSerialMsb);
    return name;
}

QString GetProductionDateText(const Capsule &capsule)
{
    // The high byte is the day and the low byte the month: 3845 is 15 * 256 + 5, so with year 2021
    // it reads "15.05.2021". Only upper limits apply; a raw date of 0 reads "00.00".
    const int date = identity(capsule, kParProductionDate);
    const int day = MinVal<int>(HiByte(date), 31);
    const int month = MinVal<int>(LoByte(date), 12);
    return QStringLiteral("%1.%2.%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(MinVal(identity(capsule, kParProductionYear), 2099));
}

QString GetFirmwareVersionText(const Capsule &capsule, const QLocale &locale)
{
    // The row counts hundredths: 215 is version 2.15, written "2,15" in a German locale.
    const double version = MinVal(identity(capsule, kParFirmwareVersion), 65535) / 100.0;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(version, 'f', 2);
}

} // namespace kw
