/*
 * Lays out the connection dot, two status texts and the charger type box in one row. Both texts
 * are created once and showConnection() leaves one of them visible. Index 0 means not connected
 * and 1 connected throughout: in the text ids 1090 and 1091, the colours and m_statusText.
 */
#include "status_strip.h"

#include "connection_dot.h"
#include "editor_layout.h"
#include "property_table.h"
#include "string_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kw {

StatusStrip::StatusStrip(const Language &lang, int spacing, int typeWidth, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    QFont bold = font();
    bold.setBold(true);
    const QColor colours[2] = {QColor(0x99, 0x00, 0x00), QColor(0x00, 0x80, 0x00)};
    m_connectionDot = new ConnectionDot;
    layout->addWidget(m_connectionDot, 0, Qt::AlignVCenter);
    for (int i = 0; i < 2; ++i) {
        auto *label = new QLabel(lang.GetResText(1090 + i));
        label->setObjectName(indexedName("status_fenster", i));
        label->setFont(bold);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colours[i]);
        label->setPalette(pal);
        m_statusText[i] = label;
        layout->addWidget(label);
    }
    auto *with = new QLabel(lang.GetResText(1092));
    with->setObjectName(QStringLiteral("LblMitGeraet"));
    with->setFont(bold);
    layout->addWidget(with);

    m_chargerType = new QLineEdit(QStringLiteral(" - - -"));
    m_chargerType->setObjectName(QStringLiteral("ZLTTyp"));
    m_chargerType->setReadOnly(true);
    m_chargerType->setFrame(false);
    m_chargerType->setFont(bold);
    // Focus by click only: the text can be selected and copied, but Tab passes over the box.
    m_chargerType->setFocusPolicy(Qt::ClickFocus);
    QPalette typePal = m_chargerType->palette();
    // With the window's colour as its base and no frame, the box looks like a plain label.
    typePal.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_chargerType->setPalette(typePal);
    m_chargerType->setMinimumWidth(typeWidth);
    setHelpContext(m_chargerType, kHelpGeneral);
    layout->addWidget(m_chargerType);
    layout->addStretch(1);
    // Comes last because it needs the dot and both labels.
    showConnection(false);
}

void StatusStrip::showConnection(bool connected)
{
    m_statusText[0]->setVisible(!connected);
    m_statusText[1]->setVisible(connected);
    m_connectionDot->setConnected(connected, m_statusText[connected ? 1 : 0]->text().trimmed());
}

void StatusStrip::setChargerType(const QString &text)
{
    m_chargerType->setText(text);
    // Paints at once, so the new type appears even if the caller works on without returning to the
    // event loop.
    m_chargerType->repaint();
}

} // namespace kw
