#include "property_captions.h"

#include "capsule.h"
#include "charger_link.h"
#include "property_table.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QStringList>

namespace kw {

namespace {

constexpr int kRowsInMainText = 12; ///< rows named in the box itself; the detail lists all

constexpr int kTextSectionRow = 4001; ///< "Section %1: %2"
constexpr int kTextSentOfTotal = 4010;
constexpr int kTextReceivedOfTotal = 4011;
constexpr int kTextSendCancelled = 4012;
constexpr int kTextReceiveCancelled = 4013;
constexpr int kTextMoreRows = 4014;

} // namespace

QString PropertyCaption(const Language &lang, int id, const QString &keyName)
{
    const PropertyInfo *p = FindProperty(id);
    QString caption;
    if (p && p->captionText != 0) {
        caption = lang.GetResText(p->captionText).simplified();
        if (p->condition != 0) {
            // A link names the two conditions it joins.
            caption = caption.arg(p->condition);
            if (caption.contains(QLatin1String("%2")))
                caption = caption.arg(p->condition + 1);
        }
    } else {
        caption = keyName.isEmpty() ? Capsule().GetTextOfProperty(HiByte(id), LoByte(id)) : keyName;
    }
    const int section = SectionOfId(id);
    return section == 0 ? caption : lang.GetResText(kTextSectionRow).arg(section).arg(caption);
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
