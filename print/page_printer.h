#pragma once

#include <QString>

namespace kw {

/// A page printer as the data sheet uses it. Positions are twips (1/1440 inch) from the top
/// left of the printable area; font sizes are points.
class PagePrinter
{
public:
    virtual ~PagePrinter() = default;

    /// The current position, where the next text starts.
    virtual double currentX() const = 0;
    virtual double currentY() const = 0;
    virtual void setCurrentX(double twips) = 0;
    virtual void setCurrentY(double twips) = 0;
    /// Height of the printable area of a page.
    virtual double pageHeight() const = 0;
    /// Font for the texts that follow: size in points and weight.
    virtual void setFontSize(int points) = 0;
    virtual void setFontBold(bool bold) = 0;
    /// Prints text at the current position; then y moves down one line of the current font, x goes to 0.
    virtual void printLine(const QString &text) = 0;
    /// Starts a new page; the position goes to its top left (0, 0).
    virtual void newPage() = 0;
    /// Ends the document and hands it over; false when any step of the job failed (nothing usable printed).
    virtual bool endDocument() = 0;
};

} // namespace kw
