/*
 * Draws a charging profile as two step lines over side-by-side sections, with current on the left
 * axis and voltage on the right. The widget holds the model and hands each painting to a
 * short-lived ChartPainter, whose constructor derives font, spacing and axes from the target rect
 * and fills the background. layOut then fixes the plot area and the exit labels, which the drawing
 * steps read, so it has to succeed before they run. A model without sections gets its note and
 * skips the layout.
 */
#include "profile_chart_widget.h"

#include "property_values.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kw {

namespace {

// The five colours of one painting, taken or mixed from the palette's Base and Text, apart from
// the two fixed line colours.
struct Colours
{
    QColor background;
    QColor text;
    QColor grid;
    QColor current;
    QColor voltage;
};

// Mixes channel by channel: share 0 gives a, share 1 gives b. White to black at 0.3 gives a light
// grey with each channel at 0.7.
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
    // Lightness runs from 0 to 255, so 128 splits the range in the middle.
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
        // The negated comparison also catches NaN, which would pass a plain "largest <= 0" test.
        // Zero, negative, NaN and infinite input all fall back to 1, since the logarithm below
        // needs a positive finite number; the axis then runs from 0 to 1.5 in steps of 0.5.
        if (!(largest > 0) || !std::isfinite(largest))
            largest = 1;
        // Aims at five steps with 8 % headroom and rounds the step up to 1, 2, 5 or 10 times a
        // power of ten. For 16: rough is 3.456, magnitude 1, step 5, and 17.28 rounds up to a top
        // of 20, so 4 steps. For 400: rough is 86.4, magnitude 10, step 100, top 500, so 5 steps.
        const double rough = largest * 1.08 / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
        const double n = rough / magnitude;
        step = (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
        top = std::ceil(largest * 1.08 / step) * step;
    }
    // Rounded, not truncated: with a step like 0.1 the quotient can land just below the whole
    // number and lose the top tick.
    int steps() const { return int(std::lround(top / step)); }
};

QFont withPixelSize(QFont font, double pixels)
{
    // Qt rejects pixel sizes of zero or less, hence the lower bound of 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
}

/// One exit label in the band above the plot.
struct LabelBox
{
    // Its x is final after measureExitLabels; its top stays 0 until drawExitLabels moves a copy
    // into its row.
    QRectF box;
    double anchor = 0; ///< x of the boundary it belongs to
    QStringList lines;
};

/// One painting of the chart into a rect: the sizes that follow the rect, the layout, and the drawing
/// steps, called in the order they overlap (later ones over earlier ones).
class ChartPainter
{
public:
    ChartPainter(QPainter &painter, const ProfileChartModel &model, const QPalette &palette, QFont font,
                 const QRectF &rect);

    /// In a mode without sections: the model's note alone.
    void drawNote();
    /// Places the plot and the exit labels; false when the rect leaves no room for the plot.
    bool layOut();
    void drawGridAndAxes();
    void drawSectionNames();
    void drawStepLines();
    void drawValues();
    void drawExitLabels();

private:
    QString tickText(double v) const;
    double widestTick(const Axis &axis) const;
    // Maps 0 to the bottom edge and axis.top to the top edge, as y grows downwards. The clamp
    // keeps a value outside the axis on the edge of the plot.
    double yOf(const Axis &axis, double v) const { return m_plot.bottom() - std::clamp(v / axis.top, 0.0, 1.0) * m_plot.height(); }
    // Also valid for i == m_count, which gives the right edge of the last section.
    double sectionLeft(int i) const { return m_plotLeft + i * m_sectionWidth; }
    void measureExitLabels();
    void drawAxisTitle(double x, double angle, const QColor &colour, const QString &text);
    void drawLastSectionNote(const QRectF &nameBox);
    template<typename ValueOf>
    void drawStepLine(const Axis &axis, const QColor &colour, Qt::PenStyle style, ValueOf valueOf);
    void drawValueText(const QRectF &slot, const Axis &axis, const ChartValue &value, const QColor &colour,
                       Qt::Alignment side);

    QPainter &m_painter;
    const ProfileChartModel &m_model;
    const Colours m_colours;
    const QRectF m_rect;
    // The base of the sizes below: a rect of 1100 x 640 gives min(13.75, 14.2) = 13.75, and one of
    // 360 x 220 gives 4.5, raised to 7 to stay legible. Members are initialised in the order they
    // are declared, so unit, font, metrics and line height must keep this sequence.
    const double m_unit;
    const QFont m_font;
    // Measured for the painter's own device, so that text widths fit the target and not the
    // screen.
    const QFontMetricsF m_metrics;
    const double m_lineHeight;
    const double m_pad;
    const double m_lineWidth;
    const Axis m_currentAxis;
    const Axis m_voltageAxis;
    const int m_count;
    double m_plotLeft = 0;
    double m_sectionWidth = 0;
    QRectF m_plot;
    QList<LabelBox> m_labels;
    // Runs parallel to m_labels: entry j is the row of label j.
    QList<int> m_labelRows; ///< 0 or 1, for each label
    double m_labelRowHeight = 0;
};

// Every size follows the rect, so an image, an SVG and the window show the same picture.
ChartPainter::ChartPainter(QPainter &painter, const ProfileChartModel &model, const QPalette &palette, QFont font,
                           const QRectF &rect)
    : m_painter(painter)
    , m_model(model)
    , m_colours(coloursOf(palette))
    , m_rect(rect)
    , m_unit(std::max(7.0, std::min(rect.width() / 80.0, rect.height() / 45.0)))
    , m_font(withPixelSize(std::move(font), m_unit))
    , m_metrics(m_font, painter.device())
    , m_lineHeight(m_metrics.height())
    , m_pad(m_unit * 0.6)
    , m_lineWidth(std::max(2.0, m_unit / 6))
    , m_currentAxis(model.largestCurrent())
    , m_voltageAxis(model.largestVoltage())
    , m_count(int(model.sections.size()))
{
    m_painter.setRenderHint(QPainter::Antialiasing);
    // Covers the whole rect. The widget tells Qt not to erase its background, and an export image
    // starts with undefined pixels, so both rely on this fill.
    m_painter.fillRect(m_rect, m_colours.background);
    m_painter.setFont(m_font);
}

QString ChartPainter::tickText(double v) const
{
    // Fifteen significant digits round away binary noise in the multiples of a step: 3 * 0.1 is
    // 0.30000000000000004 as a double and should read as 0.3.
    return FormatNumber(v, NumberFormat::significant(15), m_model.locale);
}

double ChartPainter::widestTick(const Axis &axis) const
{
    double widest = 0;
    for (int i = 0; i <= axis.steps(); ++i)
        widest = std::max(widest, m_metrics.horizontalAdvance(tickText(i * axis.step)));
    return widest;
}

void ChartPainter::drawNote()
{
    m_painter.setPen(m_colours.text);
    m_painter.drawText(m_rect.adjusted(4 * m_pad, 4 * m_pad, -4 * m_pad, -4 * m_pad), Qt::AlignCenter | Qt::TextWordWrap,
                       m_model.note);
}

bool ChartPainter::layOut()
{
    // From the outside in: the rotated axis title, one line high, then the widest tick text, with
    // a pad around each. drawGridAndAxes places both by the same distances, so a change here needs
    // one there.
    const double leftMargin = m_pad + m_lineHeight + m_pad + widestTick(m_currentAxis) + m_pad;
    const double rightMargin = m_pad + m_lineHeight + m_pad + widestTick(m_voltageAxis) + m_pad;
    // Two lines under the plot: the section names, and the note below the last of them.
    const double bottomMargin = m_pad + 2 * m_lineHeight + m_pad;
    m_plotLeft = m_rect.left() + leftMargin;
    const double plotRight = m_rect.right() - rightMargin;
    // The lower bound of 1 avoids a division by zero when the model has no sections.
    m_sectionWidth = (plotRight - m_plotLeft) / std::max(1, m_count);
    // Needs m_plotLeft and m_sectionWidth for the anchors, and must come before the band height,
    // which depends on the rows it assigns.
    measureExitLabels();
    const bool twoRows = m_labelRows.contains(1);
    // Each row takes the tallest label's height plus a pad. Without labels one line remains, which
    // leaves room for the upper half of the top tick text.
    const double bandHeight = m_labels.isEmpty() ? m_lineHeight : (twoRows ? 2 : 1) * (m_labelRowHeight + m_pad) + m_pad;
    m_plot = QRectF(QPointF(m_plotLeft, m_rect.top() + m_pad + bandHeight), QPointF(plotRight, m_rect.bottom() - bottomMargin));
    return m_plot.width() > 0 && m_plot.height() > 0;
}

// The exit labels stand in a band above the plot, in two rows where neighbours would overlap.
void ChartPainter::measureExitLabels()
{
    // Appends to m_labels and m_labelRows without clearing them, so layOut may run just once per
    // ChartPainter.
    for (int i = 0; i < m_count; ++i) {
        const ChartSection &section = m_model.sections.at(i);
        if (section.exitTerms.isEmpty())
            continue;
        LabelBox label;
        label.lines = section.exitTerms;
        // The conditions for leaving section i belong to its right-hand boundary, which is the
        // left edge of section i + 1.
        label.anchor = sectionLeft(i + 1);
        double width = 0;
        for (const QString &line : label.lines)
            width = std::max(width, m_metrics.horizontalAdvance(line));
        const QSizeF size(width + 2 * m_pad, label.lines.size() * m_lineHeight + m_pad);
        // Centres the label on its boundary, then pushes it inside the rect. The inner max keeps
        // the upper limit from dropping below the lower one, for which std::clamp is undefined; a
        // label wider than the rect therefore starts at the left pad and runs over on the right.
        double left = std::clamp(label.anchor - size.width() / 2, m_rect.left() + m_pad,
                                 std::max(m_rect.left() + m_pad, m_rect.right() - m_pad - size.width()));
        label.box = QRectF(QPointF(left, 0), size);
        m_labelRowHeight = std::max(m_labelRowHeight, size.height());
        m_labels << label;
    }
    // The right end of the last label in each row; the huge negative start lets the first label
    // fit anywhere.
    double rowEnds[2] = {-1e300, -1e300};
    for (const LabelBox &label : m_labels) {
        // Takes the upper row if the label fits there, then the lower one, and otherwise the row
        // that ends further left, where some overlap remains. With a pad of 6, labels at 0-100,
        // 90-190 and 200-260 go to rows 0, 1 and 0: 90 is less than 106, but 200 is not.
        const int row = label.box.left() >= rowEnds[0] + m_pad ? 0
                        : label.box.left() >= rowEnds[1] + m_pad ? 1
                        : rowEnds[1] < rowEnds[0]                ? 1
                                                                 : 0;
        rowEnds[row] = label.box.right();
        m_labelRows << row;
    }
}

void ChartPainter::drawGridAndAxes()
{
    m_painter.setPen(QPen(m_colours.grid, 1));
    m_painter.drawRect(m_plot);
    for (int i = 0; i <= m_currentAxis.steps(); ++i) {
        const double y = yOf(m_currentAxis, i * m_currentAxis.step);
        // Set again in every round, because the tick text below switches the pen to the current's
        // colour.
        m_painter.setPen(QPen(m_colours.grid, 1));
        m_painter.drawLine(QPointF(m_plot.left(), y), QPointF(m_plot.right(), y));
        m_painter.setPen(m_colours.current);
        // The box is far wider than a tick needs; right alignment makes the text end one pad
        // before the plot, whatever its length.
        m_painter.drawText(QRectF(m_plot.left() - m_pad - 100 * m_unit, y - m_lineHeight / 2, 100 * m_unit, m_lineHeight),
                           Qt::AlignRight | Qt::AlignVCenter, tickText(i * m_currentAxis.step));
    }
    m_painter.setPen(m_colours.voltage);
    for (int i = 0; i <= m_voltageAxis.steps(); ++i) {
        const double y = yOf(m_voltageAxis, i * m_voltageAxis.step);
        // The voltage axis gets short tick marks instead of grid lines: its steps need not fall on
        // the same heights as the current's.
        m_painter.drawLine(QPointF(m_plot.right(), y), QPointF(m_plot.right() + m_pad / 2, y));
        m_painter.drawText(QRectF(m_plot.right() + m_pad, y - m_lineHeight / 2, 100 * m_unit, m_lineHeight),
                           Qt::AlignLeft | Qt::AlignVCenter, tickText(i * m_voltageAxis.step));
    }
    drawAxisTitle(m_rect.left() + m_pad + m_lineHeight / 2, -90, m_colours.current, m_model.currentAxis);
    drawAxisTitle(m_rect.right() - m_pad - m_lineHeight / 2, 90, m_colours.voltage, m_model.voltageAxis);
}

void ChartPainter::drawAxisTitle(double x, double angle, const QColor &colour, const QString &text)
{
    m_painter.save();
    // Moves the origin to the title's centre before rotating, so the text box can be centred on 0,
    // 0 with the plot's height as its width. The save and restore around it keep the rotation away
    // from later steps.
    m_painter.translate(x, m_plot.center().y());
    m_painter.rotate(angle);
    m_painter.setPen(colour);
    m_painter.drawText(QRectF(-m_plot.height() / 2, -m_lineHeight / 2, m_plot.height(), m_lineHeight), Qt::AlignCenter, text);
    m_painter.restore();
}

// The boundaries between the sections, and each section's name under the plot.
void ChartPainter::drawSectionNames()
{
    QPen boundaryPen(m_colours.grid, 1, Qt::DashLine);
    for (int i = 0; i < m_count; ++i) {
        const double x = sectionLeft(i);
        // The first section's left edge is already part of the plot's frame.
        if (i > 0) {
            m_painter.setPen(boundaryPen);
            m_painter.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
        }
        const ChartSection &section = m_model.sections.at(i);
        const QRectF nameBox(x, m_plot.bottom() + m_pad / 2, m_sectionWidth, m_lineHeight);
        m_painter.setPen(m_colours.text);
        m_painter.drawText(nameBox, Qt::AlignCenter, m_metrics.elidedText(section.name, Qt::ElideRight, m_sectionWidth));
        // A last section with exit conditions has a label at its right boundary instead, so the
        // note is left out.
        if (i == m_count - 1 && section.exitTerms.isEmpty())
            drawLastSectionNote(nameBox);
    }
}

// Under the last section, reaching to the left where it needs more room than the section has.
void ChartPainter::drawLastSectionNote(const QRectF &nameBox)
{
    const double x = nameBox.left();
    const double width = std::max(m_sectionWidth, m_metrics.horizontalAdvance(m_model.lastSectionNote));
    // Keeps the right edge on the section's and grows to the left, at most to the plot's left
    // edge. With the section at 500, 100 wide, and a note of 160, the box runs from 440 to 600.
    const QRectF noteBox(std::max(m_plot.left(), x + m_sectionWidth - width), nameBox.bottom(),
                         std::min(width, m_plot.width()), m_lineHeight);
    m_painter.setPen(blend(m_colours.text, m_colours.background, 0.35));
    m_painter.drawText(noteBox, m_sectionWidth >= width ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter,
                       m_metrics.elidedText(m_model.lastSectionNote, Qt::ElideRight, noteBox.width()));
}

void ChartPainter::drawStepLines()
{
    drawStepLine(m_currentAxis, m_colours.current, Qt::SolidLine,
                 [](const ChartSection &s) -> const ChartValue & { return s.current; });
    drawStepLine(m_voltageAxis, m_colours.voltage, Qt::DashLine,
                 [](const ChartSection &s) -> const ChartValue & { return s.voltage; });
}

// Draws one unbroken path: a horizontal run per section, with lineTo adding the vertical riser at
// each boundary. A single path also lets the dash pattern run on across the corners. No sections
// give an empty path.
template<typename ValueOf>
void ChartPainter::drawStepLine(const Axis &axis, const QColor &colour, Qt::PenStyle style, ValueOf valueOf)
{
    QPainterPath path;
    for (int i = 0; i < m_count; ++i) {
        const QPointF from(sectionLeft(i), yOf(axis, valueOf(m_model.sections.at(i)).value));
        if (i == 0)
            path.moveTo(from);
        else
            path.lineTo(from);
        path.lineTo(from.x() + m_sectionWidth, from.y());
    }
    m_painter.setPen(QPen(colour, m_lineWidth, style, Qt::FlatCap, Qt::MiterJoin));
    // drawPath also fills, and a brush left over from an earlier step would colour the area under
    // the line.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
}

// The current's value above its line and the voltage's below its own, so that the two do not meet at a
// boundary where the lines run close.
void ChartPainter::drawValues()
{
    for (int i = 0; i < m_count; ++i) {
        const ChartSection &section = m_model.sections.at(i);
        // Has its top at 0 because drawValueText moves it to the height of each line.
        const QRectF slot(sectionLeft(i) + m_pad / 2, 0, m_sectionWidth - m_pad, m_lineHeight);
        drawValueText(slot, m_currentAxis, section.current, m_colours.current, Qt::AlignLeft);
        drawValueText(slot, m_voltageAxis, section.voltage, m_colours.voltage, Qt::AlignRight);
    }
}

// side: left above the line, right below it; each flips side where it would leave the plot.
void ChartPainter::drawValueText(const QRectF &slot, const Axis &axis, const ChartValue &value, const QColor &colour,
                                 Qt::Alignment side)
{
    const double y = yOf(axis, value.value);
    const double above = y - m_lineHeight - m_lineWidth;
    const double below = y + m_lineWidth;
    // With the line at 100, text 16 high and a line width of 2, the text starts at 82 above or 102
    // below. If the plot begins at 90, 82 is outside and the text goes to 102; a voltage of 0 lies
    // on the bottom edge, so its text moves above.
    double top = side == Qt::AlignLeft ? above : below;
    if (top < m_plot.top())
        top = below;
    else if (top + m_lineHeight > m_plot.bottom())
        top = above;
    m_painter.setPen(colour);
    m_painter.drawText(slot.translated(0, top), side | Qt::AlignVCenter,
                       m_metrics.elidedText(value.text, Qt::ElideRight, slot.width()));
}

// Each exit label in its row of the band, tied to its boundary.
void ChartPainter::drawExitLabels()
{
    const double bandTop = m_rect.top() + m_pad;
    for (int j = 0; j < m_labels.size(); ++j) {
        LabelBox label = m_labels.at(j);
        label.box.moveTop(bandTop + m_labelRows.at(j) * (m_labelRowHeight + m_pad));
        m_painter.setPen(QPen(m_colours.grid, 1));
        // The connecting line comes before the box. One from the upper row may cross the lower
        // row, where a later label's filled box covers it.
        m_painter.drawLine(QPointF(label.anchor, label.box.bottom()), QPointF(label.anchor, m_plot.top()));
        m_painter.setBrush(m_colours.background);
        m_painter.setPen(QPen(blend(m_colours.text, m_colours.background, 0.5), 1));
        m_painter.drawRoundedRect(label.box, m_pad / 2, m_pad / 2);
        m_painter.setPen(m_colours.text);
        for (int k = 0; k < label.lines.size(); ++k) {
            m_painter.drawText(QRectF(label.box.left() + m_pad, label.box.top() + m_pad / 2 + k * m_lineHeight,
                                      label.box.width() - 2 * m_pad, m_lineHeight),
                               Qt::AlignLeft | Qt::AlignVCenter, label.lines.at(k));
        }
    }
}

} // namespace

ProfileChartWidget::ProfileChartWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileChartView"));
    // Spares Qt the erasing before each paint, on the condition that paintEvent covers every
    // pixel, which the ChartPainter constructor does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProfileChartWidget::setModel(ProfileChartModel model)
{
    m_model = std::move(model);
    // Schedules a repaint instead of painting at once, so several calls in a row can end in one
    // paint.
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
    // Font and palette are read afresh at each painting, so a repaint is enough to take over
    // either change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

void ProfileChartWidget::paint(QPainter &painter, const QRectF &rect) const
{
    paint(painter, rect, palette());
}

void ProfileChartWidget::paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const
{
    // ChartPainter changes font, pen, brush and render hints; save and restore hand the caller's
    // painter back as it was.
    painter.save();
    ChartPainter chart(painter, m_model, palette, font(), rect);
    // If layOut fails because the rect is too small, the drawing steps are skipped and the plain
    // background stays.
    if (!m_model.sectionsApply) {
        chart.drawNote();
    } else if (chart.layOut()) {
        chart.drawGridAndAxes();
        chart.drawSectionNames();
        chart.drawStepLines();
        chart.drawValues();
        chart.drawExitLabels();
    }
    painter.restore();
}

} // namespace kw
