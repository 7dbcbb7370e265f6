/*
 * Records each printed text with its page, position and font, and either passes the calls on to a
 * wrapped printer or works alone. With a target, position and page height come from it, and a line
 * step is measured as the change of its y. Without one, the step is the height set for the font,
 * or one derived from its size.
 */
#include "recording_printer.h"

namespace kw {

namespace {

// The pointer leads into the list, so use it before the list grows; nullptr means no entry matches
// both size and weight.
LineHeight *find(QList<LineHeight> &heights, int size, bool bold)
{
    for (LineHeight &h : heights) {
        if (h.size == size && h.bold == bold)
            return &h;
    }
    return nullptr;
}

} // namespace

void RecordingPrinter::setLineHeight(int size, bool bold, double twips)
{
    // Setting the same font again replaces its height, so the list keeps one entry for each size
    // and weight.
    if (LineHeight *h = find(m_set, size, bold))
        h->twips = twips;
    else
        m_set.append({size, bold, twips});
}

double RecordingPrinter::currentX() const { return m_target ? m_target->currentX() : m_x; }
double RecordingPrinter::currentY() const { return m_target ? m_target->currentY() : m_y; }

void RecordingPrinter::setCurrentX(double twips)
{
    if (m_target)
        m_target->setCurrentX(twips);
    m_x = twips;
}

void RecordingPrinter::setCurrentY(double twips)
{
    if (m_target)
        m_target->setCurrentY(twips);
    m_y = twips;
}

double RecordingPrinter::pageHeight() const { return m_target ? m_target->pageHeight() : m_pageHeight; }

void RecordingPrinter::setFontSize(int points)
{
    if (m_target)
        m_target->setFontSize(points);
    // Kept even with a target, because PagePrinter has no way to read the font back.
    m_size = points;
}

void RecordingPrinter::setFontBold(bool bold)
{
    if (m_target)
        m_target->setFontBold(bold);
    m_bold = bold;
}

void RecordingPrinter::printLine(const QString &text)
{
    const double x = currentX();
    const double y = currentY();
    // Recorded with the position read beforehand, since printing moves it.
    m_items.append({m_page, x, y, m_size, m_bold, text});
    double step = 0;
    if (m_target) {
        m_target->printLine(text);
        // With y at 1000 before and 1260 after, the step is 260 twips.
        step = m_target->currentY() - y;
    } else {
        step = lineHeightOf(m_size, m_bold);
    }
    m_x = 0;
    m_y = y + step;
    noteLineHeight(m_size, m_bold, step);
}

void RecordingPrinter::newPage()
{
    if (m_target)
        m_target->newPage();
    ++m_page;
    m_x = 0;
    m_y = 0;
}

bool RecordingPrinter::endDocument()
{
    ++m_endCount;
    return m_target ? m_target->endDocument() : m_endResult;
}

double RecordingPrinter::lineHeightOf(int size, bool bold) const
{
    for (const LineHeight &h : m_set) {
        if (h.size == size && h.bold == bold)
            return h.twips;
    }
    return size * kDefaultTwipsPerPoint;
}

void RecordingPrinter::noteLineHeight(int size, bool bold, double twips)
{
    // A wrapped printer reports the same height for a font every time; the latest step is kept.
    if (LineHeight *h = find(m_used, size, bold))
        h->twips = twips;
    else
        m_used.append({size, bold, twips});
}

} // namespace kw
