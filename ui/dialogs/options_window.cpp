/*
 * Builds a small modeless window around one check box and keeps it in step with the capsule. A
 * click goes through RecordProfileEdit, which is given the edit as a callable that writes the bit
 * and marks the profile modified; optionChanged follows. In the other direction showProfile reads
 * the capsule into the check box, once at the end of the constructor and again whenever a caller
 * asks.
 */
#include "options_window.h"

#include "capsule.h"
#include "dialog_geometry.h"
#include "open_profile.h"
#include "property_table.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kw {

namespace {

constexpr int kCaption = 2300;
constexpr int kFrameCaption = 2310;
constexpr int kVentilationCaption = 2311;
constexpr int kCanMode = 2;

} // namespace

OptionsWindow::OptionsWindow(Capsule &capsule, OpenProfile &profile, const Language &lang, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_capsule(capsule)
    , m_profile(profile)
{
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(lang.GetResText(kCaption));
    setModal(false);
    // The window deletes itself on close, so it has to live on the heap, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    m_frame = new QGroupBox(lang.GetResText(kFrameCaption), this);
    m_frame->setObjectName(QStringLiteral("OptCPFrame"));
    m_ventilation = new QCheckBox(lang.GetResText(kVentilationCaption), m_frame);
    m_ventilation->setObjectName(QStringLiteral("OptCPVentReq"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OptOK"));
    m_ok->setDefault(true);
    m_ok->setMinimumSize(TwipsToPixels(this, 1092), TwipsToPixels(this, 372));
    setTabOrder(m_ventilation, m_ok);

    // The designed sizes, grown where the texts need more room in this font.
    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->addWidget(m_ventilation);
    m_frame->setMinimumSize(TwipsToPixels(this, 2052), TwipsToPixels(this, 732));
    auto *layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(this, 120);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_frame);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // clicked, not toggled: it comes from the user (mouse or space bar) only, never from showProfile.
    connect(m_ventilation, &QCheckBox::clicked, this, [this](bool checked) {
        // The label without its mnemonic mark names the edit: "&Fan" becomes "Fan". The edit
        // captures checked by reference, so it must not be kept beyond this handler.
        RecordProfileEdit(m_recordEdit, m_ventilation->text().remove(QLatin1Char('&')), [&] {
            m_capsule.PutDataToCapsule(0, kParVentilationBit, checked ? 1 : 0);
            m_profile.modified = true;
        });
        emit optionChanged();
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::close);
    showProfile();
    // Measured last, because sizeHint depends on the finished layout.
    resize(std::max(TwipsToPixels(this, 2256), sizeHint().width()), std::max(TwipsToPixels(this, 1404), sizeHint().height()));
}

void OptionsWindow::showProfile()
{
    m_ventilation->setChecked(LimitVal(m_capsule.GetDataFromCapsule(0, kParVentilationBit), 0, 1) == 1);
    // CAN mode just greys the box out; the stored bit stays as it is.
    m_ventilation->setEnabled(m_capsule.GetDataFromCapsule(0, kParOperationMode) != kCanMode);
}

} // namespace kw
