/*
 * Small helpers shared by the code that builds the editor's menus and rows: they make actions,
 * caption boxes and framed areas, and convert lengths. A help topic is stored on a widget as a
 * dynamic property, so any widget type can carry one, and is found again by walking up the
 * parents. Nothing here keeps state of its own; what is made is handed to the caller.
 */
#include "editor_layout.h"

#include "log_categories.h"
#include "string_table.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariant>

namespace kw {

namespace {
constexpr char kHelpContextProperty[] = "helpContextId";
}

QAction *makeMenuAction(QObject *parent, const Language &lang, const char *name, int textId, const QKeySequence &key)
{
    auto *action = new QAction(lang.GetResText(textId), parent);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    // The lambda keeps only the pointer, so name must outlive the action; a string literal does.
    QObject::connect(action, &QAction::triggered, action, [name] { qCDebug(lcUi) << "command" << name; });
    return action;
}

void setHelpContext(QWidget *widget, int topic)
{
    widget->setProperty(kHelpContextProperty, topic);
}

int helpContext(const QWidget *widget)
{
    // A widget without the property yields an invalid QVariant, which toInt() turns into 0, the
    // value for no topic.
    return widget->property(kHelpContextProperty).toInt();
}

int helpTopicOf(const QWidget *widget)
{
    // The walk ends after the window itself has been asked, so a dialog does not inherit the topic
    // of the window that owns it.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const int topic = helpContext(w))
            return topic;
    }
    return 0;
}

QString indexedName(const char *name, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QLineEdit *makeCaptionBox(const QString &name, const QString &text, int helpTopic)
{
    auto *box = new QLineEdit(text);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    // Keeps the start of the text in view when the box is narrower than its text.
    box->setCursorPosition(0);
    // Drawn as a plain label: no frame and no box background, so a row reads as caption and field. The
    // text stays selectable for copying.
    box->setFrame(false);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    box->setPalette(pal);
    box->setAttribute(Qt::WA_TranslucentBackground);
    setHelpContext(box, helpTopic);
    return box;
}

QGridLayout *makeArea(QWidget *widget, const char *captionName, const QString &caption, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *label = new QLabel(caption);
    label->setObjectName(QLatin1String(captionName));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(0x3a, 0x5a, 0x85));
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    // Maximum keeps the coloured caption no wider than its text needs instead of letting it span
    // the area.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(label, 0, Qt::AlignLeft);

    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(spacing * 2, spacing * 2, spacing * 2, spacing * 2);
    grid->setHorizontalSpacing(spacing * 2);
    grid->setVerticalSpacing(spacing);
    layout->addWidget(frame);
    return grid;
}

int twipsToPixels(const QWidget *widget, int twips)
{
    // A twip is 1/1440 inch: 1100 twips at 96 dpi give 73.3, rounded to 73 pixels. The vertical
    // resolution is used for widths too.
    return qRound(twips * widget->logicalDpiY() / 1440.0);
}

} // namespace kw
