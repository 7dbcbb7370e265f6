#pragma once

#include "property_table.h"

#include <QString>
#include <QUrl>

#include <array>

namespace kw {

/// A topic of the manual that a help context number of the window opens: the page, whose anchor
/// "context-<number>" marks the topic.
struct HelpPage
{
    int context;
    const char *page;
};

inline constexpr std::array<HelpPage, 7> kHelpPages{{
    {kHelpGeneral, "general-settings.html"},
    {kHelpOperationMode, "operation-modes.html"},
    {kHelpShutdown, "shutdown-limits.html"},
    {kHelpSections, "sections.html"},
    {kHelpSectionLimits, "section-limits.html"},
    {kHelpStatusHeads, "status-leds.html"},
    {kHelpConditionTypes, "transition-conditions.html"},
}};

/// The manual's folder in the program's resources: ":/help/en" or ":/help/de".
QString HelpFolder(bool english);
/// The page and anchor of context in the manual of the language; the contents for 0 or a number
/// without a topic.
QUrl HelpUrl(int context, bool english);

} // namespace kw
