#pragma once

#include <QString>
#include <QUrl>

#include <array>

namespace kw {

/// A topic of the manual that a help context number of the window opens: the page, whose anchor
/// "context-<number>" marks the topic.
struct HelpTopic
{
    int context;
    const char *page;
};

inline constexpr std::array<HelpTopic, 7> kHelpTopics{{
    {100, "general-settings.html"},
    {170, "operation-modes.html"},
    {200, "shutdown-limits.html"},
    {300, "sections.html"},
    {320, "section-limits.html"},
    {330, "status-leds.html"},
    {350, "transition-conditions.html"},
}};

/// The manual's folder in the program's resources: ":/help/en" or ":/help/de".
QString HelpFolder(bool english);
/// The page and anchor of context in the manual of the language; the contents for 0 or a number
/// without a topic.
QUrl HelpUrl(int context, bool english);

} // namespace kw
