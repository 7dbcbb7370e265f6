#include "property_captions.h"

#include "capsule.h"
#include "charger_link.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QStringList>

namespace kw {

namespace {

constexpr int kRowsInMainText = 12; ///< rows named in the box itself; the detail lists all

struct Caption
{
    int id;     ///< general id, or section offset
    int textId;
};

// General rows and the editors that show them.
constexpr Caption kGeneralCaptions[] = {
    {20, 1101}, {21, 1102}, {22, 1104}, {23, 1103}, {25, 1105}, {26, 1121}, {27, 1125}, {28, 1126},
    {29, 1106}, {30, 1109}, {31, 1110}, {32, 1111}, {33, 1112}, {34, 1141}, {35, 1142}, {37, 1143},
    {38, 1144}, {39, 2311},
};

// Section rows by their offset in the section.
constexpr Caption kSectionCaptions[] = {
    {kSecForwardCount, 4002}, {kSecBackwardCount, 4003}, {kSecMaxCurrent, 1204},
    {kSecMaxVoltage, 1205},   {kSecCurrentLed, 4004},    {kSecVoltageLed, 4005},
};

constexpr int kTextSectionRow = 4001;   ///< "Section %1: %2"
constexpr int kTextConditionType = 4006;
constexpr int kTextConditionValue = 4007;
constexpr int kTextConditionLink = 4008;
constexpr int kTextSentOfTotal = 4010;
constexpr int kTextReceivedOfTotal = 4011;
constexpr int kTextSendCancelled = 4012;
constexpr int kTextReceiveCancelled = 4013;
constexpr int kTextMoreRows = 4014;

int findCaption(const Caption *begin, const Caption *end, int id)
{
    for (const Caption *c = begin; c != end; ++c) {
        if (c->id == id)
            return c->textId;
    }
    return 0;
}

QString sectionRowCaption(const Language &lang, int offset)
{
    if (const int textId = findCaption(std::begin(kSectionCaptions), std::end(kSectionCaptions), offset))
        return lang.GetResText(textId);
    const int slot = offset - kSecFirstCondition;
    if (slot < 0 || slot >= 15)
        return {};
    const int k = slot / 3 + 1;
    switch (slot % 3) {
    case 0:
        return lang.GetResText(kTextConditionType).arg(k);
    case 1:
        return lang.GetResText(kTextConditionValue).arg(k);
    default:
        return lang.GetResText(kTextConditionLink).arg(k).arg(k + 1);
    }
}

} // namespace

QString PropertyCaption(const Language &lang, int id, const QString &keyName)
{
    auto key = [&] { return keyName.isEmpty() ? Capsule().GetTextOfProperty(HiByte(id), LoByte(id)) : keyName; };
    if (id < SectionBaseId(1)) {
        const int textId = findCaption(std::begin(kGeneralCaptions), std::end(kGeneralCaptions), id);
        return textId ? lang.GetResText(textId).simplified() : key();
    }
    const int section = (id - SectionBaseId(1)) / 50 + 1;
    const QString caption = sectionRowCaption(lang, id - SectionBaseId(section)).simplified();
    return lang.GetResText(kTextSectionRow).arg(section).arg(caption.isEmpty() ? key() : caption);
}

TransferReportText DescribeLeftOutRows(const Language &lang, const TransferReport &report)
{
    QStringList names;
    for (int id : report.leftOut)
        names << PropertyCaption(lang, id);

    TransferReportText result;
    result.detail = names.join(QLatin1Char('\n'));
    if (report.cancelledByUser) {
        result.text = lang.GetResText(report.send ? kTextSendCancelled : kTextReceiveCancelled)
                          .arg(report.arrived)
                          .arg(report.total);
        return result;
    }
    QStringList listed = names.mid(0, kRowsInMainText);
    if (names.size() > kRowsInMainText)
        listed << lang.GetResText(kTextMoreRows).arg(names.size() - kRowsInMainText);
    result.text = lang.GetResText(report.send ? kTextSentOfTotal : kTextReceivedOfTotal)
                      .arg(report.arrived)
                      .arg(report.total)
                  + QLatin1Char('\n') + listed.join(QLatin1Char('\n'));
    return result;
}

} // namespace kw
