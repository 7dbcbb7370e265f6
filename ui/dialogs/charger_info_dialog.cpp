/*
 * Shows a charger's identity in four read-only boxes and copies it as text. The constructor places
 * captions and boxes from one table and widens the dialog where a caption needs more room.
 * showIdentity() fills the boxes later and can be called again; it puts an error text where a
 * value did not come from the charger. The report is put together from what the boxes show, so the
 * copy agrees with the display.
 */
#include "charger_info_dialog.h"

#include "dialog_geometry.h"
#include "identity_texts.h"
#include "property_table.h"
#include "string_table.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

namespace kw {

namespace {

constexpr int kCaption = 2100;
// The first of four consecutive numbers: row i takes its caption from 2101 + i, so 2101 to 2104
// follow the order of kRows.
constexpr int kFirstLabel = 2101;
constexpr int kErrorText = 1002;
constexpr int kCopyText = 4300;
constexpr int kCopyTip = 4301;

struct Row
{
    const char *label;
    const char *box;
    int top; ///< twips
    int labelWidth;
};

// The order is shared with the caption numbers and with the two lists in showIdentity(). A row
// moved here has to move there too.
constexpr std::array<Row, 4> kRows{{{"LblGerTyp", "TextGerTyp", 300, 1332},
                                    {"LblSerNr", "TextSerNr", 780, 1572},
                                    {"LblProdDat", "TextProdDat", 1260, 1812},
                                    {"LblFirmwareVers", "TextFirmwareVers", 1740, 1692}}};

} // namespace

ChargerInfoDialog::ChargerInfoDialog(const Language &lang, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("GeraeteInfo"));
    setWindowTitle(lang.GetResText(kCaption));
    setFixedSize(TwipsToPixels(this, 3828), TwipsToPixels(this, 2844));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setGeometry(TwipsRect(this, 1320, 2280, 1215, 375));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    QFont labelFont = font();
    labelFont.setPointSizeF(9.6);
    QFont boxFont = font();
    boxFont.setPointSizeF(10.2);
    boxFont.setBold(true);
    // Carries the tab order along: from OK through the boxes from top to bottom, then to the copy
    // button.
    QWidget *previous = m_ok;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const Row &row = kRows[i];
        auto *label = new QLabel(lang.GetResText(kFirstLabel + int(i)), this);
        label->setObjectName(QLatin1String(row.label));
        label->setFont(labelFont);
        label->setGeometry(TwipsRect(this, 240, row.top + 60, row.labelWidth, 252));
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(row.box));
        box->setReadOnly(true); // the text can be selected and copied, not changed
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFont(boxFont);
        box->setGeometry(TwipsRect(this, 2160, row.top, i == 0 ? 1455 : 1452, 360));
        label->setBuddy(box);
        setTabOrder(previous, box);
        previous = box;
        m_labels[i] = label;
        m_boxes[i] = box;
    }

    m_copy = new QPushButton(lang.GetResText(kCopyText), this);
    m_copy->setObjectName(QStringLiteral("CopyButton"));
    m_copy->setToolTip(lang.GetResText(kCopyTip));
    m_copy->setGeometry(TwipsRect(this, 2655, 2280, 960, 375));
    // Keeps Enter with OK even while this button has the focus.
    m_copy->setAutoDefault(false);
    setTabOrder(previous, m_copy);
    connect(m_copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(reportText()); });

    // A caption longer than its designed room (German, a large font) pushes the boxes and the buttons
    // right and widens the dialog, so that no caption is cut.
    int shift = 0;
    // Finds the one shift that suits the longest caption. As designed, the widest ends at 240 +
    // 1812 = 2052 twips, and with the gap of 60 stays left of the boxes at 2160, so the shift is
    // 0. If a caption ends at pixel 150, the gap is 4 and the boxes start at 144, it is 10.
    for (QLabel *label : m_labels) {
        const int needed = label->sizeHint().width();
        if (needed > label->width())
            label->resize(needed, label->height());
        // right() is the last pixel inside the label, hence the + 1. Box 0 stands for all four,
        // which share their left edge.
        shift = std::max(shift, label->geometry().right() + 1 + TwipsToPixels(this, 60) - m_boxes[0]->x());
    }
    if (shift > 0) {
        // Everything moves by the same amount, so the boxes stay in line and keep their distance
        // from the right edge.
        for (QWidget *widget : std::initializer_list<QWidget *>{m_boxes[0], m_boxes[1], m_boxes[2], m_boxes[3], m_ok, m_copy})
            widget->move(widget->x() + shift, widget->y());
        setFixedSize(width() + shift, height());
    }
    m_ok->setFocus();
}

// Without rowArrived, received alone decides for all four boxes. With it, a box shows its value
// only if every row it is built from has arrived; the production date needs two, so one of them
// missing gives the error text.
void ChargerInfoDialog::showIdentity(const Capsule &capsule, bool received, const std::function<bool(int id)> &rowArrived,
                                     const QLocale &locale)
{
    const QString texts[4] = {GetDeviceTypeText(capsule), GetSerialNumberText(capsule), GetProductionDateText(capsule),
                              GetFirmwareVersionText(capsule, locale)};
    // The rows each text is built from.
    const std::array<QList<int>, 4> rows{{{kParTypeLastDigit}, {kParSerialLsb}, {kParProductionDate, kParProductionYear},
                                          {kParFirmwareVersion}}};
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const bool fromCharger = received
                                 && (!rowArrived || std::all_of(rows[i].begin(), rows[i].end(), rowArrived));
        m_boxes[i]->setText(fromCharger ? texts[i] : m_lang.GetResText(kErrorText));
    }
}

// Gives one "caption: value" line for each box, with no line break after the last. A box with the
// error text is reported with that text.
QString ChargerInfoDialog::reportText() const
{
    QStringList lines;
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        lines << m_labels[i]->text() + QStringLiteral(": ") + m_boxes[i]->text();
    return lines.join(QLatin1Char('\n'));
}

} // namespace kw
