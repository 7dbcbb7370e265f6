#pragma once

#include <QMainWindow>

class QLineEdit;
class QTextBrowser;

namespace kw {

class Language;

/// The program's own help window: the manual in the program's language with contents, back and
/// forward, and find in page. Non-modal; the program keeps one and brings it to the front.
class HelpWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit HelpWindow(const Language &lang, QWidget *parent = nullptr);

    /// The topic of a help context number; the contents for 0 or a number without a topic.
    void showTopic(int context);
    void showContents() { showTopic(0); }
    QTextBrowser *browser() const { return m_browser; }

    /// Finds text in the page from the cursor on, forwards or backwards, around the end; false and a
    /// red find box when the page does not hold it.
    bool find(const QString &text, bool backwards = false);

private:
    void open(const QUrl &url);

    const Language &m_lang;
    bool m_english;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_find = nullptr;
};

} // namespace kw
