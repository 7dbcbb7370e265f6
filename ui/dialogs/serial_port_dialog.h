#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QPushButton;

namespace kw {

class Language;

/// "Serial port…": picks the device the charger hangs on. Lists the ports the system reports and
/// takes any typed device path as well (a pseudo-terminal, an adapter the system does not list).
class SerialPortDialog : public QDialog
{
    Q_OBJECT

public:
    struct Port
    {
        QString systemLocation; ///< what open() needs: /dev/ttyUSB0, COM3
        QString description;    ///< what the system calls it, may be empty
    };

    /// The ports that QSerialPortInfo reports, in the system's order.
    static QList<Port> availablePorts();

    /// current: the device in use, shown selected (or typed) at the start.
    SerialPortDialog(const QString &current, const QList<Port> &ports, const Language &lang, QWidget *parent = nullptr);
    SerialPortDialog(const QString &current, const Language &lang, QWidget *parent = nullptr);

    /// The chosen device: a listed port's location, or the typed path without surrounding blanks.
    QString device() const;

    /// Runs the dialog; the chosen device, or nullopt on Cancel.
    static std::optional<QString> choose(const QString &current, const Language &lang, QWidget *parent = nullptr);

private:
    void updateOkButton();

    QComboBox *m_combo;
    QPushButton *m_ok;
};

} // namespace kw
