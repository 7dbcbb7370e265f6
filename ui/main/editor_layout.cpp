#include "editor_layout.h"

#include <QLineEdit>
#include <QVariant>

namespace kw {

namespace {
constexpr char kHelpContextProperty[] = "helpContextId";
}

void setHelpContext(QWidget *widget, int topic)
{
    widget->setProperty(kHelpContextProperty, topic);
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
    box->setCursorPosition(0);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, QColor(0xf4, 0xf4, 0xf4));
    box->setPalette(pal);
    setHelpContext(box, helpTopic);
    return box;
}

int twipsToPixels(const QWidget *widget, int twips)
{
    return qRound(twips * widget->logicalDpiY() / 1440.0);
}

} // namespace kw
