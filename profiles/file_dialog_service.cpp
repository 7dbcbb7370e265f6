#include "file_dialog_service.h"

#include <QStringList>

namespace kw {

QList<FileDialogFilter> ParseFileFilters(const QString &list)
{
    // The list reads "description|pattern|description|pattern", often with a closing bar. A description
    // left without a pattern (an odd piece at the end, such as the empty one after the closing bar)
    // filters nothing and is dropped.
    const QStringList pieces = list.split(QLatin1Char('|'));
    QList<FileDialogFilter> filters;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QString &pattern = pieces[i + 1];
        if (pattern.trimmed().isEmpty())
            continue;
        const QString &description = pieces[i];
        filters.append({description.isEmpty() ? pattern : description, pattern});
    }
    return filters;
}

} // namespace kw
