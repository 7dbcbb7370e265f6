#pragma once

#include "page_printer.h"

#include <QList>
#include <QString>

namespace kw {

/// One text as it was printed.
struct PrintedItem
{
    int page = 1; ///< 1 for the first page
    double x = 0;
    double y = 0; ///< top of the line, twips
    int size = 0; ///< points
    bool bold = false;
    QString text;
};

/// The line height of one font, in twips.
struct LineHeight
{
    int size = 0;
    bool bold = false;
    double twips = 0;
};

/// A PagePrinter that keeps every printed text with its page, position and font. On its own it lays
/// out lines with the page height and line heights set on it; wrapped around another PagePrinter it
/// forwards every call, takes positions and the page height from it and learns each font's line height
/// from the step of y over every printed line.
class RecordingPrinter : public PagePrinter
{
public:
    static constexpr double kDefaultPageHeight = 15840; ///< 11 inches
    static constexpr double kDefaultTwipsPerPoint = 23;  ///< line height of a font, per point of size

    RecordingPrinter() = default;
    /// Records what goes to target (not null), which must outlive this printer. A pointer, so that a
    /// recording around another recording cannot turn into a copy of it.
    explicit RecordingPrinter(PagePrinter *target) : m_target(target) {}
    RecordingPrinter(const RecordingPrinter &) = delete;
    RecordingPrinter &operator=(const RecordingPrinter &) = delete;

    void setPageHeight(double twips) { m_pageHeight = twips; }
    /// Line height of a font for a printer on its own (ignored when wrapping another printer).
    void setLineHeight(int size, bool bold, double twips);
    /// What endDocument() reports on its own, to stand in for a failed job.
    void setEndResult(bool ok) { m_endResult = ok; }

    double currentX() const override;
    double currentY() const override;
    void setCurrentX(double twips) override;
    void setCurrentY(double twips) override;
    double pageHeight() const override;
    void setFontSize(int points) override;
    void setFontBold(bool bold) override;
    void printLine(const QString &text) override;
    void newPage() override;
    bool endDocument() override;

    /// Every printed text, in print order.
    const QList<PrintedItem> &items() const { return m_items; }
    /// The line height of each font that printed a text, in order of first use.
    const QList<LineHeight> &usedLineHeights() const { return m_used; }
    int pageCount() const { return m_page; }
    /// How often endDocument() was called.
    int endCount() const { return m_endCount; }

private:
    double lineHeightOf(int size, bool bold) const;
    void noteLineHeight(int size, bool bold, double twips);

    PagePrinter *m_target = nullptr;
    double m_pageHeight = kDefaultPageHeight;
    double m_x = 0;
    double m_y = 0;
    int m_size = 11;
    bool m_bold = false;
    int m_page = 1;
    int m_endCount = 0;
    bool m_endResult = true;
    QList<LineHeight> m_set;
    QList<LineHeight> m_used;
    QList<PrintedItem> m_items;
};

} // namespace kw
