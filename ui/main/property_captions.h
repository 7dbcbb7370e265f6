#pragma once

#include <QList>
#include <QString>

namespace kw {

class Language;
struct TransferReport;

/// A capsule row named as the window shows it: the editor's caption, and for section rows
/// "Section 2: Maximum charging current [A]". Rows without an editor get a descriptive name; an
/// unknown id gives its key name.
QString PropertyCaption(const Language &lang, int id, const QString &keyName = {});

/// The closing report of a transfer that left rows out: the main text (counts and the first rows)
/// and the detail (every left-out row, one per line). keyName gives a row's key for unknown ids.
struct TransferReportText
{
    QString text;
    QString detail;
};
TransferReportText DescribeLeftOutRows(const Language &lang, const TransferReport &report);

} // namespace kw
