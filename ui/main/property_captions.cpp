/*
 * Words the report on a transfer that left rows out or was cancelled. The captions of all left-out
 * rows go into the detail; the text gets the counts and, unless the user cancelled, the first few
 * captions.
 */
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

constexpr int kTextSentOfTotal = 4010;
constexpr int kTextReceivedOfTotal = 4011;
constexpr int kTextSendCancelled = 4012;
constexpr int kTextReceiveCancelled = 4013;
constexpr int kTextMoreRows = 4014;

} // namespace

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
    // With 15 rows left out, 12 are named and the last line speaks of the remaining 3; with
    // exactly 12 no such line is added.
    if (names.size() > kRowsInMainText)
        listed << lang.GetResText(kTextMoreRows).arg(names.size() - kRowsInMainText);
    result.text = lang.GetResText(report.send ? kTextSentOfTotal : kTextReceivedOfTotal)
                      .arg(report.arrived)
                      .arg(report.total)
                  + QLatin1Char('\n') + listed.join(QLatin1Char('\n'));
    return result;
}

} // namespace kw
