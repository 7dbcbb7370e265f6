#pragma once

#include <QWidget>

namespace kw::test {

/// The title as the desktop shows it: "*" where the title holds "[*]" while the window is modified,
/// nothing there otherwise; "[*][*]" stands for the text "[*]".
inline QString ShownTitle(const QWidget &window)
{
    QString title = window.windowTitle();
    const QChar literal(0xE000); // a private-use character no title holds
    title.replace(QLatin1String("[*][*]"), QString(literal));
    title.replace(QLatin1String("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
    return title.replace(literal, QLatin1String("[*]"));
}

} // namespace kw::test
