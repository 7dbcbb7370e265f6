#pragma once

#include <QRect>
#include <QWidget>

namespace kw {

/// Dialogs are laid out in twips (1/1440 inch) at the screen's logical resolution, as designed.
inline int TwipsToPixels(const QWidget *widget, int twips)
{
    return qRound(twips * widget->logicalDpiY() / 1440.0);
}

inline QRect TwipsRect(const QWidget *widget, int left, int top, int width, int height)
{
    return {TwipsToPixels(widget, left), TwipsToPixels(widget, top), TwipsToPixels(widget, width),
            TwipsToPixels(widget, height)};
}

} // namespace kw
