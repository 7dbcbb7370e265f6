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
    setAttribute(Qt::WA_DeleteOnClose);
    resize(TwipsToPixels(this, 2256), TwipsToPixels(this, 1404));

    m_frame = new QGroupBox(lang.GetResText(kFrameCaption), this);
    m_frame->setObjectName(QStringLiteral("OptCPFrame"));
    m_frame->setGeometry(TwipsRect(this, 120, 120, 2052, 732));
    m_ventilation = new QCheckBox(lang.GetResText(kVentilationCaption), m_frame);
    m_ventilation->setObjectName(QStringLiteral("OptCPVentReq"));
    m_ventilation->setGeometry(TwipsRect(this, 120, 240, 1812, 372));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OptOK"));
    m_ok->setGeometry(TwipsRect(this, 600, 960, 1092, 372));
    m_ok->setDefault(true);
    setTabOrder(m_ventilation, m_ok);

    // clicked, not toggled: it comes from the user (mouse or space bar) only, never from showProfile.
    connect(m_ventilation, &QCheckBox::clicked, this, [this](bool checked) {
        m_capsule.PutDataToCapsule(0, kParVentilationBit, checked ? 1 : 0);
        m_profile.modified = true;
        emit optionChanged();
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::close);
    showProfile();
}

void OptionsWindow::showProfile()
{
    m_ventilation->setChecked(LimitVal(m_capsule.GetDataFromCapsule(0, kParVentilationBit), 0, 1) == 1);
    m_ventilation->setEnabled(m_capsule.GetDataFromCapsule(0, kParOperationMode) != kCanMode);
}

} // namespace kw
