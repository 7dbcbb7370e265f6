#include "toggle_switch.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kw {

namespace {

// Logical pixels.
constexpr int kFocusMargin = 3;       // room around the track for the focus ring
constexpr qreal kFocusPenWidth = 1.5;
constexpr int kKnobInset = 2;         // gap between the knob and the edge of the track
constexpr int kMinTrackHeight = 16;

struct Geometry
{
    int trackHeight;
    int knob;
    int textPad;
    int trackWidth;
};

// The track holds the knob at one end and the text at the other; it is sized for the longer text,
// so the switch keeps its size when it flips.
Geometry geometryFor(const QFontMetrics &metrics, const QString &onText, const QString &offText)
{
    Geometry g{};
    g.trackHeight = std::max(metrics.height() + 4, kMinTrackHeight);
    g.knob = g.trackHeight - 2 * kKnobInset;
    // Half the height keeps the text clear of the rounded end.
    g.textPad = g.trackHeight / 2;
    const int textWidth = std::max(metrics.horizontalAdvance(onText), metrics.horizontalAdvance(offText));
    g.trackWidth = kKnobInset + g.knob + 2 * g.textPad + textWidth;
    return g;
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnText(const QString &text)
{
    if (m_onText == text)
        return;
    m_onText = text;
    updateGeometry();
    update();
}

void ToggleSwitch::setOffText(const QString &text)
{
    if (m_offText == text)
        return;
    m_offText = text;
    updateGeometry();
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    const Geometry g = geometryFor(fontMetrics(), m_onText, m_offText);
    return QSize(g.trackWidth + 2 * kFocusMargin, g.trackHeight + 2 * kFocusMargin);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const Geometry g = geometryFor(fontMetrics(), m_onText, m_offText);
    const bool on = isChecked();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette &pal = palette();

    // The track takes the width it is given (a layout may stretch it) and its own height, centred.
    const int trackHeight = std::min(g.trackHeight, height() - 2 * kFocusMargin);
    const QRectF track(kFocusMargin, (height() - trackHeight) / 2.0, width() - 2 * kFocusMargin, trackHeight);
    const qreal radius = track.height() / 2.0;

    const QColor trackFill = on ? pal.color(group, QPalette::Highlight) : pal.color(group, QPalette::Button);
    const QColor trackRim = on ? trackFill.darker(125) : pal.color(group, QPalette::Mid);
    painter.setPen(QPen(trackRim, 1.0));
    painter.setBrush(trackFill);
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    // On: knob right, text left; off: knob left, text right.
    const qreal knob = track.height() - 2 * kKnobInset;
    const qreal knobX = on ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    const QRectF knobRect(knobX, track.top() + kKnobInset, knob, knob);
    QColor knobFill = pal.color(group, QPalette::Base);
    if (isDown())
        knobFill = knobFill.darker(110);
    painter.setPen(QPen(on ? trackRim : pal.color(group, QPalette::Mid), 1.0));
    painter.setBrush(knobFill);
    painter.drawEllipse(knobRect.adjusted(0.5, 0.5, -0.5, -0.5));

    // The text is centred in the rest of the track, which leaves textPad on either side of it.
    const QRectF textRect = on ? QRectF(track.left(), track.top(), knobRect.left() - track.left(), track.height())
                               : QRectF(knobRect.right(), track.top(), track.right() - knobRect.right(), track.height());
    painter.setPen(on ? pal.color(group, QPalette::HighlightedText) : pal.color(group, QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignCenter, currentText());

    if (hasFocus()) {
        const qreal gap = kFocusMargin - kFocusPenWidth / 2.0;
        painter.setPen(QPen(pal.color(QPalette::Active, QPalette::Highlight), kFocusPenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-gap, -gap, gap, gap), radius + gap, radius + gap);
    }
}

} // namespace kw
