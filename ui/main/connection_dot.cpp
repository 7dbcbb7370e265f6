/*
 * Draws a round indicator whose colour shows a two-valued state and whose size comes from the
 * font.
 */
#include "connection_dot.h"

#include <QPainter>

namespace kw {

ConnectionDot::ConnectionDot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConnectionDot"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor ConnectionDot::colour(bool connected)
{
    return connected ? QColor(0x2e, 0xa0, 0x43) : QColor(0xd0, 0x2f, 0x2f);
}

void ConnectionDot::setConnected(bool connected, const QString &text)
{
    // Both texts are set before the early return, because the wording can change while the state
    // stays the same.
    setAccessibleName(text);
    setToolTip(text);
    if (connected == m_connected)
        return;
    m_connected = connected;
    update();
}

QSize ConnectionDot::sizeHint() const
{
    // As tall as a capital letter of the font, with room for the edge's antialiasing.
    const int side = fontMetrics().capHeight() + 4;
    return {side, side};
}

void ConnectionDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves a pixel on each side for the outline: a widget of 14 by 14 gives a dot of 12, placed
    // at 1, 1.
    const qreal side = std::min(width(), height()) - 2;
    const QRectF dot((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor fill = colour(m_connected);
    painter.setPen(QPen(fill.darker(140), 1));
    painter.setBrush(fill);
    painter.drawEllipse(dot);
}

} // namespace kw
