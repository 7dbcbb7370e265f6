/*
 * Defines three trace categories that start at warning level, and switches on their debug messages
 * with one wildcard rule.
 */
#include "log_categories.h"

Q_LOGGING_CATEGORY(lcLink, "kennwerk.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFile, "kennwerk.file", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "kennwerk.ui", QtWarningMsg)

namespace kw {

void EnableVerboseTracing()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kennwerk.*.debug=true"));
}

} // namespace kw
