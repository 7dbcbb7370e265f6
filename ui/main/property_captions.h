#pragma once

#include "property_labels.h"

#include <QList>
#include <QString>

namespace kw {

class Language;
struct TransferReport;

/// The closing report of a transfer that left rows out: the main text (counts and the first rows)
/// and the detail (every left-out row, one per line). keyName gives a row's key for unknown ids.
struct TransferReportText
{
    QString text;
    QString detail;
};
TransferReportText DescribeLeftOutRows(const Language &lang, const TransferReport &report);

} // namespace kw
