/*
 * Shows the manual's pages in a text browser with a tool bar for moving about and searching. A
 * context number goes from showTopic through HelpUrl to open, while links and the back and forward
 * actions work inside the browser itself. Every search, from the Enter key or from the next and
 * previous actions, ends in find, which starts at the browser's cursor and reports a miss in the
 * find box and the status bar. The language is kept by reference for that message, so it must
 * outlive the window.
 */
#include "help_window.h"

#include "app_icon.h"
#include "help_topics.h"
#include "string_table.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

namespace kw {

namespace {

constexpr int kTitle = 4310;
constexpr int kContents = 4311;
constexpr int kBack = 4312;
constexpr int kForward = 4313;
constexpr int kFind = 4314;
constexpr int kFindNext = 4315;
constexpr int kFindPrevious = 4316;
constexpr int kNotFound = 4317;

// The bar owns the action. The object name is a fixed identifier, apart from the translated text.
QAction *toolAction(QToolBar *bar, const char *name, const QString &text, const QList<QKeySequence> &keys)
{
    QAction *action = bar->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    return action;
}

} // namespace

// Qt::Window keeps this a window of its own even with a parent. Any language other than German
// gets the English manual.
HelpWindow::HelpWindow(const Language &lang, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_lang(lang), m_english(lang.offset() != Language::kGerman)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(lang.GetResText(kTitle));
    setWindowIcon(ApplicationIcon());
    resize(760, 620);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenLinks(true);
    // Links within the manual open in the browser; external ones are not passed on to the desktop.
    m_browser->setOpenExternalLinks(false);
    setCentralWidget(m_browser);

    QToolBar *bar = addToolBar(lang.GetResText(kTitle));
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setMovable(false);
    QAction *contents = toolAction(bar, "HelpHome", lang.GetResText(kContents), {QKeySequence(Qt::ALT | Qt::Key_Home)});
    QAction *back = toolAction(bar, "HelpBack", lang.GetResText(kBack), QKeySequence::keyBindings(QKeySequence::Back));
    QAction *forward = toolAction(bar, "HelpForward", lang.GetResText(kForward),
                                 QKeySequence::keyBindings(QKeySequence::Forward));
    // There is no history yet. The browser's backwardAvailable and forwardAvailable signals switch
    // the two actions from here on.
    back->setEnabled(false);
    forward->setEnabled(false);
    bar->addSeparator();
    auto *findLabel = new QLabel(lang.GetResText(kFind), bar);
    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("HelpFind"));
    m_find->setClearButtonEnabled(true);
    m_find->setMaximumWidth(220);
    findLabel->setBuddy(m_find);
    bar->addWidget(findLabel);
    bar->addWidget(m_find);
    QAction *next = toolAction(bar, "HelpFindNext", lang.GetResText(kFindNext), QKeySequence::keyBindings(QKeySequence::FindNext));
    QAction *previous = toolAction(bar, "HelpFindPrevious", lang.GetResText(kFindPrevious),
                                  QKeySequence::keyBindings(QKeySequence::FindPrevious));
    auto *focusFind = new QAction(this);
    focusFind->setShortcuts(QKeySequence::Find);
    // This action has no button, so it must be added to the window for its shortcut to work.
    addAction(focusFind);

    connect(contents, &QAction::triggered, this, &HelpWindow::showContents);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { find(m_find->text()); });
    // The red background belongs to the last search, so it goes as soon as the text is edited.
    connect(m_find, &QLineEdit::textEdited, this, [this] { m_find->setStyleSheet(QString()); });
    connect(next, &QAction::triggered, this, [this] { find(m_find->text()); });
    connect(previous, &QAction::triggered, this, [this] { find(m_find->text(), true); });
}

void HelpWindow::showTopic(int context)
{
    open(HelpUrl(context, m_english));
}

void HelpWindow::open(const QUrl &url)
{
    m_browser->setSource(url);
    // setSource does not scroll again to an anchor of the page already shown.
    if (!url.fragment().isEmpty())
        m_browser->scrollToAnchor(url.fragment());
}

// Searches at most twice: from the cursor, then from the far end of the page. A hit is selected
// and moves the cursor, so the next call with the same text goes on to the following hit.
bool HelpWindow::find(const QString &text, bool backwards)
{
    // Empty text leaves the cursor, the find box and the status bar as they are.
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_browser->find(text, flags);
    if (!found) {
        // Around the end of the page, as a find in a browser does.
        QTextCursor cursor = m_browser->textCursor();
        // A backward search starts over from the end, a forward one from the start. If the second
        // search fails too, the cursor stays there.
        cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        // textCursor() returns a copy, so the move counts only once it is set back.
        m_browser->setTextCursor(cursor);
        found = m_browser->find(text, flags);
    }
    m_find->setStyleSheet(found ? QString() : QStringLiteral("QLineEdit { background: #ffd6d6; }"));
    // An empty message clears an earlier "not found" at once; a new one stays for 3000 ms.
    statusBar()->showMessage(found ? QString() : m_lang.GetResText(kNotFound), 3000);
    return found;
}

} // namespace kw
