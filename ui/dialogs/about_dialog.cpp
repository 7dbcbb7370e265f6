/*
 * Builds the about box completely in its constructor; there is no state to refresh afterwards.
 * Texts come from the string table in the given language, the web address from the caller. Layouts
 * place the widgets, and the size is fixed last, when fonts and texts are set and the height they
 * need is known.
 */
#include "about_dialog.h"

#include "app_icon.h"
#include "app_version.h"
#include "dialog_geometry.h"
#include "string_table.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kw {

namespace {

// Numbers of the texts in the string table, looked up with GetResText().
constexpr int kCaption = 2000;
constexpr int kDescription = 2001;
constexpr int kCopyright = 2002;
constexpr int kLibraries = 2003;

// Makes a wrapping label that belongs to the parent, which deletes it. The object name lets
// findChild() reach it.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

} // namespace

AboutDialog::AboutDialog(const Language &lang, const QString &webAddress, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(lang.GetResText(kCaption));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignRight | Qt::AlignTop);

    QLabel *title = makeLabel(this, "lblTitle", QString::fromUtf16(kApplicationTitle), Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QLabel *version = makeLabel(this, "lblVersion", VersionText(), Qt::AlignCenter);
    QLabel *web = makeLabel(this, "Label1", webAddress, Qt::AlignCenter);
    QFont small = bold; // smaller than the text around it, in proportion to the desktop's font
    // At 10 points this gives 8.5; at 7 points it would give 5.95, so the lower limit of 6
    // applies. The limit also catches a font sized in pixels, for which pointSizeF() is -1.
    small.setPointSizeF(std::max(6.0, bold.pointSizeF() * 0.85));
    web->setFont(small);
    web->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An address of blanks counts as none. A hidden label takes no room in the layout.
    web->setVisible(!webAddress.trimmed().isEmpty());
    QLabel *description = makeLabel(this, "lblDescription", lang.GetResText(kDescription), Qt::AlignLeft);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken); // a grey line over a white one

    QLabel *copyright = makeLabel(this, "lblCopyleft", lang.GetResText(kCopyright), Qt::AlignLeft);
    QLabel *libraries = makeLabel(this, "lblNotice", lang.GetResText(kLibraries), Qt::AlignLeft);
    QFont notice = font();
    notice.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.85));
    copyright->setFont(notice);
    libraries->setFont(notice);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true); // Enter; Escape rejects the dialog, which closes it as well
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *head = new QGridLayout;
    head->addWidget(title, 0, 1);
    head->addWidget(version, 1, 1);
    head->addWidget(web, 2, 1);
    head->addWidget(icon, 0, 2, 2, 1);
    // Balances the 32-pixel icon in column 2, so that the centred title stands in the middle of
    // the dialog and not left of it.
    head->setColumnMinimumWidth(0, 32);
    head->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(description);
    layout->addWidget(line);
    layout->addWidget(copyright);
    layout->addWidget(libraries);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setFixedWidth(TwipsToPixels(this, 4900));
    // The designed height is the least; a larger font or longer texts make the dialog higher
    // instead of being cut off.
    setFixedHeight(std::max(TwipsToPixels(this, 3230), sizeHint().height()));
    ok->setFocus();
}

} // namespace kw
