/*
 * Fills an editable combo box with serial ports and turns the text in it back into a device path.
 * Each entry shows a readable text and carries the system location as its data. device() does that
 * translation; updateOkButton() calls it after each edit, and choose() calls it once the dialog is
 * accepted. The constructor without a port list asks the system for one and hands it to the other.
 */
#include "serial_port_dialog.h"

#include "string_table.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace kw {

namespace {

// "COM3" with the description "USB Serial" becomes "COM3 (USB Serial)"; a blank description leaves
// no empty parentheses.
QString displayText(const SerialPortDialog::Port &port)
{
    if (port.description.trimmed().isEmpty())
        return port.systemLocation;
    return QStringLiteral("%1 (%2)").arg(port.systemLocation, port.description.trimmed());
}

} // namespace

QList<SerialPortDialog::Port> SerialPortDialog::availablePorts()
{
    QList<Port> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append({info.systemLocation(), info.description()});
    return ports;
}

SerialPortDialog::SerialPortDialog(const QString &current, const Language &lang, QWidget *parent)
    : SerialPortDialog(current, availablePorts(), lang, parent)
{
}

SerialPortDialog::SerialPortDialog(const QString &current, const QList<Port> &ports, const Language &lang, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialPortDialog"));
    setWindowTitle(lang.GetResText(4021));

    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("portCombo"));
    m_combo->setEditable(true);
    // A typed path is the answer, not a new entry of the list.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumContentsLength(24);
    for (const Port &port : ports)
        m_combo->addItem(displayText(port), port.systemLocation);

    // Searches the stored locations, not the visible texts, so "COM3" finds "COM3 (USB Serial)".
    // The first entry added is selected by itself, so without a match the edit text must be
    // overwritten, even with an empty one.
    const int listed = m_combo->findData(current.trimmed());
    if (listed >= 0)
        m_combo->setCurrentIndex(listed);
    else
        m_combo->setEditText(current.trimmed());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(lang.GetResText(3107));

    auto *form = new QFormLayout;
    form->addRow(lang.GetResText(4022), m_combo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_combo, &QComboBox::editTextChanged, this, [this] { updateOkButton(); });
    // The signal was connected after the box was filled, so the initial state has to be set here.
    updateOkButton();
}

QString SerialPortDialog::device() const
{
    // A listed port shows its description too; the device is the location behind that text. Text
    // typed over an entry is a path of its own.
    const QString text = m_combo->currentText();
    // The text is looked up because currentIndex() can still point at the entry selected before
    // typing. A bare "COM3" matches no "COM3 (USB Serial)" and is returned as typed.
    const int index = m_combo->findText(text, Qt::MatchExactly);
    if (index >= 0)
        return m_combo->itemData(index).toString();
    return text.trimmed();
}

void SerialPortDialog::updateOkButton()
{
    // device() trims typed text, so blanks alone keep OK disabled.
    m_ok->setEnabled(!device().isEmpty());
}

std::optional<QString> SerialPortDialog::choose(const QString &current, const Language &lang, QWidget *parent)
{
    SerialPortDialog dialog(current, lang, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.device();
}

} // namespace kw
