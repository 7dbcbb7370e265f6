#include "profile_chart_widget.h"

#include "property_values.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace kw {

namespace {

struct Colours
{
    QColor background;
    QColor text;
    QColor grid;
    QColor current;
    QColor voltage;
};

QColor blend(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

/// Line colours chosen for the palette's lightness, so that both lines stand out on a light and on a
/// dark background alike; the voltage line is also dashed, for readers who do not tell them apart.
Colours coloursOf(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = base.lightness() < 128;
    return {base, text, blend(base, text, 0.3), dark ? QColor(0x64, 0xb5, 0xf6) : QColor(0x15, 0x65, 0xc0),
            dark ? QColor(0xff, 0x8a, 0x65) : QColor(0xc6, 0x28, 0x28)};
}

/// A value axis from 0 to a round top above the largest value, with about five steps.
struct Axis
{
    double top = 1;
    double step = 0.2;

    explicit Axis(double largest)
    {
        if (!(largest > 0) || !std::isfinite(largest))
            largest = 1;
        const double rough = largest * 1.08 / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
        const double n = rough / magnitude;
        step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
        top = std::ceil(largest * 1.08 / step) * step;
    }
    int steps() const { return int(std::lround(top / step)); }
};

/// One exit label in the band above the plot.
struct LabelBox
{
    QRectF box;
    double anchor = 0; ///< x of the boundary it belongs to
    QStringList lines;
};

} // namespace

ProfileChartWidget::ProfileChartWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileChartView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProfileChartWidget::setModel(ProfileChartModel model)
{
    m_model = std::move(model);
    update();
}

QSize ProfileChartWidget::sizeHint() const
{
    return {880, 512};
}

QSize ProfileChartWidget::minimumSizeHint() const
{
    return {360, 220};
}

void ProfileChartWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

void ProfileChartWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

void ProfileChartWidget::paint(QPainter &painter, const QRectF &rect) const
{
    paint(painter, rect, palette());
}

void ProfileChartWidget::paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const
{
    const Colours colours = coloursOf(palette);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, colours.background);

    // Every size follows the rect, so an image, an SVG and the window show the same picture.
    const double unit = std::max(7.0, std::min(rect.width() / 80.0, rect.height() / 45.0));
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::lround(unit))));
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double lineHeight = metrics.height();
    const double pad = unit * 0.6;

    if (!m_model.sectionsApply) {
        painter.setPen(colours.text);
        painter.drawText(rect.adjusted(4 * pad, 4 * pad, -4 * pad, -4 * pad), Qt::AlignCenter | Qt::TextWordWrap,
                         m_model.note);
        painter.restore();
        return;
    }

    const Axis currentAxis(m_model.largestCurrent());
    const Axis voltageAxis(m_model.largestVoltage());
    auto tickText = [this](double v) { return FormatNumber(v, NumberFormat::significant(15), m_model.locale); };
    auto widestTick = [&](const Axis &axis) {
        double widest = 0;
        for (int i = 0; i <= axis.steps(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(tickText(i * axis.step)));
        return widest;
    };
    const double leftMargin = pad + lineHeight + pad + widestTick(currentAxis) + pad;
    const double rightMargin = pad + lineHeight + pad + widestTick(voltageAxis) + pad;
    const double bottomMargin = pad + 2 * lineHeight + pad;

    // The exit labels stand in a band above the plot, in two rows where neighbours would overlap.
    const int count = int(m_model.sections.size());
    const double plotLeft = rect.left() + leftMargin;
    const double plotRight = rect.right() - rightMargin;
    const double sectionWidth = (plotRight - plotLeft) / std::max(1, count);
    QList<LabelBox> labels;
    double rowHeight = 0;
    for (int i = 0; i < count; ++i) {
        const ChartSection &section = m_model.sections.at(i);
        if (section.exitTerms.isEmpty())
            continue;
        LabelBox label;
        label.lines = section.exitTerms;
        label.anchor = plotLeft + (i + 1) * sectionWidth;
        double width = 0;
        for (const QString &line : label.lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        const QSizeF size(width + 2 * pad, label.lines.size() * lineHeight + pad);
        double left = std::clamp(label.anchor - size.width() / 2, rect.left() + pad,
                                 std::max(rect.left() + pad, rect.right() - pad - size.width()));
        label.box = QRectF(QPointF(left, 0), size);
        rowHeight = std::max(rowHeight, size.height());
        labels << label;
    }
    QList<int> rows;
    double rowEnds[2] = {-1e300, -1e300};
    for (const LabelBox &label : labels) {
        const int row = label.box.left() >= rowEnds[0] + pad ? 0
                        : label.box.left() >= rowEnds[1] + pad ? 1
                        : rowEnds[1] < rowEnds[0]              ? 1
                                                               : 0;
        rowEnds[row] = label.box.right();
        rows << row;
    }
    const bool twoRows = rows.contains(1);
    const double bandHeight = labels.isEmpty() ? lineHeight : (twoRows ? 2 : 1) * (rowHeight + pad) + pad;
    const QRectF plot(QPointF(plotLeft, rect.top() + pad + bandHeight),
                      QPointF(plotRight, rect.bottom() - bottomMargin));
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }

    auto yOf = [&plot](const Axis &axis, double v) { return plot.bottom() - std::clamp(v / axis.top, 0.0, 1.0) * plot.height(); };
    const double lineWidth = std::max(2.0, unit / 6);

    // Grid, axes and their numbers.
    painter.setPen(QPen(colours.grid, 1));
    painter.drawRect(plot);
    for (int i = 0; i <= currentAxis.steps(); ++i) {
        const double y = yOf(currentAxis, i * currentAxis.step);
        painter.setPen(QPen(colours.grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(colours.current);
        painter.drawText(QRectF(plot.left() - pad - 100 * unit, y - lineHeight / 2, 100 * unit, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, tickText(i * currentAxis.step));
    }
    painter.setPen(colours.voltage);
    for (int i = 0; i <= voltageAxis.steps(); ++i) {
        const double y = yOf(voltageAxis, i * voltageAxis.step);
        painter.drawLine(QPointF(plot.right(), y), QPointF(plot.right() + pad / 2, y));
        painter.drawText(QRectF(plot.right() + pad, y - lineHeight / 2, 100 * unit, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, tickText(i * voltageAxis.step));
    }
    auto axisTitle = [&](double x, double angle, const QColor &colour, const QString &text) {
        painter.save();
        painter.translate(x, plot.center().y());
        painter.rotate(angle);
        painter.setPen(colour);
        painter.drawText(QRectF(-plot.height() / 2, -lineHeight / 2, plot.height(), lineHeight), Qt::AlignCenter, text);
        painter.restore();
    };
    axisTitle(rect.left() + pad + lineHeight / 2, -90, colours.current, m_model.currentAxis);
    axisTitle(rect.right() - pad - lineHeight / 2, 90, colours.voltage, m_model.voltageAxis);

    // Section boundaries and names.
    QPen boundaryPen(colours.grid, 1, Qt::DashLine);
    for (int i = 0; i < count; ++i) {
        const double x = plotLeft + i * sectionWidth;
        if (i > 0) {
            painter.setPen(boundaryPen);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        const ChartSection &section = m_model.sections.at(i);
        const QRectF nameBox(x, plot.bottom() + pad / 2, sectionWidth, lineHeight);
        painter.setPen(colours.text);
        painter.drawText(nameBox, Qt::AlignCenter, metrics.elidedText(section.name, Qt::ElideRight, sectionWidth));
        if (i == count - 1 && section.exitTerms.isEmpty()) {
            // Under the last section, reaching to the left where it needs more room than the section has.
            const double width = std::max(sectionWidth, metrics.horizontalAdvance(m_model.lastSectionNote));
            const QRectF noteBox(std::max(plot.left(), x + sectionWidth - width), nameBox.bottom(),
                                 std::min(width, plot.width()), lineHeight);
            painter.setPen(blend(colours.text, colours.background, 0.35));
            painter.drawText(noteBox, sectionWidth >= width ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(m_model.lastSectionNote, Qt::ElideRight, noteBox.width()));
        }
    }

    // The two step lines, each with its values.
    auto stepLine = [&](const Axis &axis, const QColor &colour, Qt::PenStyle style, auto valueOf) {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            const QPointF from(plotLeft + i * sectionWidth, yOf(axis, valueOf(m_model.sections.at(i)).value));
            if (i == 0)
                path.moveTo(from);
            else
                path.lineTo(from);
            path.lineTo(from.x() + sectionWidth, from.y());
        }
        painter.setPen(QPen(colour, lineWidth, style, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    stepLine(currentAxis, colours.current, Qt::SolidLine, [](const ChartSection &s) -> const ChartValue & { return s.current; });
    stepLine(voltageAxis, colours.voltage, Qt::DashLine, [](const ChartSection &s) -> const ChartValue & { return s.voltage; });
    for (int i = 0; i < count; ++i) {
        const ChartSection &section = m_model.sections.at(i);
        const QRectF slot(plotLeft + i * sectionWidth + pad / 2, 0, sectionWidth - pad, lineHeight);
        // The current's value above its line and the voltage's below its own, so that the two do not meet
        // at a boundary where the lines run close; each flips side where it would leave the plot.
        auto valueText = [&](const Axis &axis, const ChartValue &value, const QColor &colour, Qt::Alignment side) {
            const double y = yOf(axis, value.value);
            const double above = y - lineHeight - lineWidth;
            const double below = y + lineWidth;
            double top = side == Qt::AlignLeft ? above : below;
            if (top < plot.top())
                top = below;
            else if (top + lineHeight > plot.bottom())
                top = above;
            painter.setPen(colour);
            painter.drawText(slot.translated(0, top), side | Qt::AlignVCenter,
                             metrics.elidedText(value.text, Qt::ElideRight, slot.width()));
        };
        valueText(currentAxis, section.current, colours.current, Qt::AlignLeft);
        valueText(voltageAxis, section.voltage, colours.voltage, Qt::AlignRight);
    }

    // Exit labels, each tied to its boundary.
    const double bandTop = rect.top() + pad;
    for (int j = 0; j < labels.size(); ++j) {
        LabelBox label = labels.at(j);
        label.box.moveTop(bandTop + rows.at(j) * (rowHeight + pad));
        painter.setPen(QPen(colours.grid, 1));
        painter.drawLine(QPointF(label.anchor, label.box.bottom()), QPointF(label.anchor, plot.top()));
        painter.setBrush(colours.background);
        painter.setPen(QPen(blend(colours.text, colours.background, 0.5), 1));
        painter.drawRoundedRect(label.box, pad / 2, pad / 2);
        painter.setPen(colours.text);
        for (int k = 0; k < label.lines.size(); ++k) {
            painter.drawText(QRectF(label.box.left() + pad, label.box.top() + pad / 2 + k * lineHeight,
                                    label.box.width() - 2 * pad, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, label.lines.at(k));
        }
    }
    painter.restore();
}

} // namespace kw
