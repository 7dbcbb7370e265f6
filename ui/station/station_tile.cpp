/*
 * Shows one port as a coloured tile with a symbol, a state word, a detail line, a last line and
 * counts. apply() takes the port's events and tells three cases apart: the end of a unit, the wait
 * for its removal, and everything else. m_result holds the event that ended the latest unit until
 * a new state moves it to the last line. show() sets the look, colours, symbol and texts together;
 * it reads m_state for the symbol, so apply() stores the state first. The counts come separately
 * through setTotals().
 */
#include "station_tile.h"

#include "string_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace kw {

namespace {

constexpr int kInSeconds = 5213;
constexpr int kAtStep = 5214;
constexpr int kCounts = 5326;
constexpr int kLast = 5352;
constexpr int kRemove = 5211;
// symbolId() adds 0 to 6 in this order, so the texts must keep it: fail is 5364 and remove is
// 5366.
constexpr int kFirstSymbol = 5360; // idle, warning, busy, pass, fail, stopped, remove

struct LookStyle
{
    const char *background;
    const char *foreground;
};

// Idle leaves the switch and gets the grey at the end. Without a default case, a compiler that
// checks enum switches can point out a look that was added but not handled.
LookStyle styleOf(TileLook look)
{
    switch (look) {
    case TileLook::Idle:
        break;
    case TileLook::Busy:
        return {"#1f4e99", "#ffffff"};
    case TileLook::Warning:
        return {"#f0a020", "#000000"};
    case TileLook::Pass:
        return {"#1e7b34", "#ffffff"};
    case TileLook::Fail:
        return {"#b3141c", "#ffffff"};
    }
    return {"#d8d8d8", "#000000"};
}

// The state counts only for the idle look, where stopped and remove have symbols of their own. A
// passed unit awaiting removal keeps the pass look and so gets 5363, not 5366.
int symbolId(PortState state, TileLook look)
{
    switch (look) {
    case TileLook::Idle:
        if (state == PortState::Stopped)
            return kFirstSymbol + 5;
        if (state == PortState::Remove)
            return kFirstSymbol + 6;
        break;
    case TileLook::Warning:
        return kFirstSymbol + 1;
    case TileLook::Busy:
        return kFirstSymbol + 2;
    case TileLook::Pass:
        return kFirstSymbol + 3;
    case TileLook::Fail:
        return kFirstSymbol + 4;
    }
    return kFirstSymbol;
}

// Puts a text of several lines on one and reduces runs of white space to a single space, as the
// labels have one line each.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

/// One line cut with "…" at the tile's edge, so that a long reason never widens the tile; the whole
/// text stays the label's text and its tip.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting and cuts the text anew at each paint, so the cut follows the
    // tile's width while text() still returns the whole.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QLabel *makeLabel(const char *name, qreal pointSize, bool bold, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    // One line that is cut at the tile's edge rather than widening it; the whole text is in the tip.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// NotRecorded shares the fail look, so a unit in that state is not shown as passed. The states
// that leave the switch are idle.
TileLook TileLookOf(PortState state)
{
    switch (state) {
    case PortState::Waiting:
    case PortState::Remove:
    case PortState::Stopped:
        break;
    case PortState::PortUnavailable:
    case PortState::Aborted:
        return TileLook::Warning;
    case PortState::Connecting:
    case PortState::BackingUp:
    case PortState::Sending:
    case PortState::ReadingBack:
    case PortState::Repairing:
    case PortState::WritingSheet:
        return TileLook::Busy;
    case PortState::Passed:
        return TileLook::Pass;
    case PortState::Failed:
    case PortState::NotRecorded:
        return TileLook::Fail;
    }
    return TileLook::Idle;
}

QString UnitOutcomeText(const ResultRecord &record, const Language &language)
{
    QStringList parts;
    if (!record.unitSerial.isEmpty())
        parts << record.unitSerial;
    if (record.result == UnitResult::Pass) {
        // The number follows the program's language, not the system's: 12345 ms becomes 12.3 in
        // English and 12,3 in German.
        const QLocale locale(language.offset() == Language::kGerman ? QLocale::German : QLocale::English);
        parts << language.GetResText(kInSeconds).arg(locale.toString(record.durationMs / 1000.0, 'f', 1));
    } else {
        // Both texts go into one arg() call, so a "%1" inside the error text is not taken for a
        // place to fill.
        parts << language.GetResText(kAtStep).arg(UnitStepText(record.failedStep, language), oneLine(record.errorText));
    }
    return parts.join(QLatin1Char(' '));
}

StationTile::StationTile(const QString &device, const QString &label, const Language &lang, QWidget *parent)
    : QFrame(parent), m_device(device), m_lang(lang)
{
    setObjectName(QStringLiteral("portTile"));
    setProperty("device", device);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setMinimumSize(320, 200);

    m_label = makeLabel("tileLabel", 28, true, this);
    m_label->setText(label);
    m_label->setToolTip(device);
    m_symbol = makeLabel("tileSymbol", 40, true, this);
    // Overrides the Ignored width from makeLabel(): column 1 takes all the stretch, and the
    // symbol's column could otherwise shrink to nothing.
    m_symbol->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_stateWord = makeLabel("tileState", 32, true, this);
    m_detail = makeLabel("tileDetail", 16, false, this);
    m_last = makeLabel("tileLast", 12, false, this);
    m_counts = makeLabel("tileCounts", 14, false, this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_symbol, 1, 0);
    grid->addWidget(m_stateWord, 1, 1);
    grid->addWidget(m_detail, 2, 0, 1, 2);
    grid->addWidget(m_last, 3, 0, 1, 2);
    grid->addWidget(m_counts, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    // Gives the tile its texts and colours before the first event; the "state" property is set
    // only by apply().
    show(TileLook::Idle, PortStateText(PortState::Stopped, m_lang), QString());
    setTotals({});
}

void StationTile::apply(const PortEvent &event)
{
    m_state = event.state;
    setProperty("state", PortStateKey(event.state));
    if (event.endsUnit()) {
        // Kept for the cases below. An event that ends a unit must carry a record, because the
        // outcome text dereferences it.
        m_result = event;
        m_last->clear();
        show(TileLookOf(event.state), PortStateText(event.state, m_lang), UnitOutcomeText(*event.record, m_lang));
        return;
    }
    // Without a kept result, Remove falls through and is shown as an ordinary idle state.
    if (event.state == PortState::Remove && m_result) {
        // The unit just done is still there: its result stays readable until it is taken away.
        show(m_look, m_stateWord->text(), m_detail->text());
        m_last->setText(m_lang.GetResText(kRemove));
        return;
    }
    // The next unit's first event moves the finished result to the last line. The reset makes this
    // happen once; the line then stays until the next unit ends and clears it.
    if (m_result) {
        m_last->setText(m_lang.GetResText(kLast).arg(PortEventText(*m_result, m_lang)));
        m_result.reset();
    }
    QString word = PortStateText(event.state, m_lang);
    // A negative percentage adds nothing to the word; 42 adds " 42 %".
    if (event.state == PortState::Sending && event.percent >= 0)
        word += QStringLiteral(" %1 %").arg(event.percent);
    QString detail = event.text;
    // The serial fills an empty detail line only while the port is busy.
    if (detail.isEmpty() && TileLookOf(event.state) == TileLook::Busy)
        detail = event.serial;
    show(TileLookOf(event.state), word, oneLine(detail));
}

void StationTile::setTotals(const StationTotals &totals)
{
    m_counts->setText(m_lang.GetResText(kCounts).arg(totals.passed).arg(totals.failed).arg(totals.total()));
}

QString StationTile::stateText() const
{
    return m_stateWord->text();
}

QString StationTile::detailText() const
{
    return m_detail->text();
}

QString StationTile::lastText() const
{
    return m_last->text();
}

void StationTile::show(TileLook look, const QString &stateWord, const QString &detail)
{
    m_look = look;
    setProperty("look", int(look));
    m_symbol->setText(m_lang.GetResText(symbolId(m_state, look)));
    m_stateWord->setText(stateWord);
    m_stateWord->setToolTip(stateWord);
    m_detail->setText(detail);
    m_detail->setToolTip(detail);
    const LookStyle style = styleOf(look);
    // The child labels inherit this palette and paint with its text colour, and the tile fills its
    // background from it, so one call recolours everything.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(QLatin1String(style.background)));
    colours.setColor(QPalette::WindowText, QColor(QLatin1String(style.foreground)));
    setPalette(colours);
}

} // namespace kw
