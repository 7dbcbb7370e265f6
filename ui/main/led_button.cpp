#include "led_button.h"

#include <QPainter>

#include <algorithm>

namespace kw {

namespace {

// Logical pixels: the whole control, and the room around the LED that the focus ring takes.
constexpr int kSide = 18;
constexpr qreal kFocusMargin = 2.5;
constexpr qreal kFocusPenWidth = 1.5;

} // namespace

LedButton::LedButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(false);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LedButton::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

void LedButton::setOnColor(const QColor &color)
{
    if (m_onColor == color)
        return;
    m_onColor = color;
    update();
}

QColor LedButton::offColor()
{
    return QColor(160, 160, 160);
}

QSize LedButton::sizeHint() const
{
    return QSize(kSide, kSide);
}

void LedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QRectF led = square.adjusted(kFocusMargin, kFocusMargin, -kFocusMargin, -kFocusMargin);

    QColor fill = m_on ? m_onColor : offColor();
    if (isDown())
        fill = fill.darker(115);
    if (!isEnabled())
        fill.setAlphaF(0.45);
    QColor rim = fill.darker(170);
    rim.setAlphaF(fill.alphaF());

    // The rim is stroked inside the LED's circle, half a pixel in, so it stays sharp at any scale.
    painter.setPen(QPen(rim, 1.0));
    painter.setBrush(fill);
    painter.drawEllipse(led.adjusted(0.5, 0.5, -0.5, -0.5));

    if (m_on && isEnabled()) {
        // A small gleam up left, clear of the middle, makes a lit LED read as lit.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 120));
        painter.drawEllipse(QRectF(led.x() + led.width() * 0.22, led.y() + led.height() * 0.18,
                                   led.width() * 0.28, led.height() * 0.22));
    }

    if (hasFocus()) {
        const qreal inset = kFocusPenWidth / 2.0;
        painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusPenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square.adjusted(inset, inset, -inset, -inset));
    }
}

} // namespace kw
