#include "painter_page_printer.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

namespace kw {

namespace {

constexpr double kTwipsPerInch = 1440.0;

} // namespace

PainterPagePrinter::PainterPagePrinter(QPagedPaintDevice &device) : m_device(device)
{
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setFamily(m_font.defaultFamily());
    // No ligatures: "fi" stays two letters, so a PDF reader finds "Specifications" in the text.
    m_font.setStyleStrategy(QFont::PreferNoShaping);
    m_font.setPointSize(11);
}

PainterPagePrinter::~PainterPagePrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool PainterPagePrinter::begin()
{
    if (m_begun)
        return !m_failed;
    m_begun = true;
    m_failed = !m_painter.begin(&m_device);
    if (!m_failed)
        m_painter.setFont(m_font);
    return !m_failed;
}

double PainterPagePrinter::toDeviceX(double twips) const
{
    return twips * m_device.logicalDpiX() / kTwipsPerInch;
}

double PainterPagePrinter::toDeviceY(double twips) const
{
    return twips * m_device.logicalDpiY() / kTwipsPerInch;
}

double PainterPagePrinter::pageHeight() const
{
    // The printable area: the page without the margins the device keeps.
    const QRectF paint = m_device.pageLayout().paintRectPixels(m_device.logicalDpiY());
    return paint.height() * kTwipsPerInch / m_device.logicalDpiY();
}

void PainterPagePrinter::setFontSize(int points)
{
    m_font.setPointSize(points);
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

void PainterPagePrinter::setFontBold(bool bold)
{
    m_font.setBold(bold);
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

double PainterPagePrinter::lineHeight() const
{
    const QFontMetricsF metrics(m_font, &m_device);
    return metrics.height() * kTwipsPerInch / m_device.logicalDpiY();
}

void PainterPagePrinter::printLine(const QString &text)
{
    if (begin()) {
        // y is the top of the line: the text stands on the font's base line below it.
        const QFontMetricsF metrics(m_font, &m_device);
        m_painter.drawText(QPointF(toDeviceX(m_x), toDeviceY(m_y) + metrics.ascent()), text);
    }
    m_y += lineHeight();
    m_x = 0;
}

void PainterPagePrinter::newPage()
{
    if (begin() && !m_device.newPage())
        m_failed = true;
    m_x = 0;
    m_y = 0;
}

bool PainterPagePrinter::endDocument()
{
    if (m_ended)
        return !m_failed;
    m_ended = true;
    // A sheet that printed nothing still is a page.
    if (begin() && !m_painter.end())
        m_failed = true;
    return !m_failed;
}

} // namespace kw
