#pragma once

#include "string_table.h"

#include <QApplication>
#include <QFont>
#include <QTest>

namespace kw::test {

/// Gives the application font this size while it lives (widgets made meanwhile take it); the font
/// before comes back at the end.
class ApplicationFontSize
{
public:
    explicit ApplicationFontSize(qreal points) : m_before(QApplication::font())
    {
        QFont font = m_before;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ApplicationFontSize() { QApplication::setFont(m_before); }
    ApplicationFontSize(const ApplicationFontSize &) = delete;
    ApplicationFontSize &operator=(const ApplicationFontSize &) = delete;

private:
    QFont m_before;
};

/// Data rows with the columns "language" (a language offset) and "pointSize": both languages at a small
/// and a large desktop font, where a fixed layout would cut a text.
inline void addLanguageAndFontSizeRows()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<qreal>("pointSize");
    for (const qreal size : {9.0, 16.0}) {
        QTest::addRow("English, %g pt", size) << int(Language::kEnglish) << size;
        QTest::addRow("German, %g pt", size) << int(Language::kGerman) << size;
    }
}

} // namespace kw::test
