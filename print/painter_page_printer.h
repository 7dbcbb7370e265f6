#pragma once

#include "page_printer.h"

#include <QFont>
#include <QPainter>

class QPagedPaintDevice;

namespace kw {

/// A PagePrinter that paints onto a QPrinter or a QPdfWriter. Twips are mapped onto the printable
/// area of the page (its top left is 0, 0); the typeface is the device's default sans-serif, and a
/// line is as high as that font reports on the device. The painter starts at the first text; a device
/// that cannot be painted on fails the job, which endDocument() reports.
class PainterPagePrinter : public PagePrinter
{
public:
    explicit PainterPagePrinter(QPagedPaintDevice &device);
    ~PainterPagePrinter() override;

    double currentX() const override { return m_x; }
    double currentY() const override { return m_y; }
    void setCurrentX(double twips) override { m_x = twips; }
    void setCurrentY(double twips) override { m_y = twips; }
    double pageHeight() const override;
    void setFontSize(int points) override;
    void setFontBold(bool bold) override;
    void printLine(const QString &text) override;
    void newPage() override;
    bool endDocument() override;

    /// The height of one line of the current font, in twips.
    double lineHeight() const;

private:
    bool begin();
    double toDeviceX(double twips) const;
    double toDeviceY(double twips) const;

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    QFont m_font;
    double m_x = 0;
    double m_y = 0;
    bool m_begun = false;
    bool m_failed = false;
    bool m_ended = false;
};

} // namespace kw
