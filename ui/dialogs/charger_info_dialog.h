#pragma once

#include <QDialog>
#include <QLocale>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kw {

class Capsule;
class Language;

/// "GeraeteInfo": the connected charger's type, serial number, production date and firmware version,
/// in read-only boxes whose text can be selected and copied. Copy puts the four lines on the clipboard
/// for a service report.
class ChargerInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChargerInfoDialog(const Language &lang, QWidget *parent = nullptr);

    /// received: the last identity row (the firmware version) came from the charger just now; without
    /// it all four boxes show the error text, whatever earlier rows brought. rowArrived(id) tells
    /// whether identity row id ever came from this charger: a text built on a row that did not (the
    /// capsule's placeholder) shows the error text too.
    void showIdentity(const Capsule &capsule, bool received, const std::function<bool(int id)> &rowArrived = {},
                      const QLocale &locale = QLocale());
    /// The four lines as Copy puts them on the clipboard: "Charger type: ZLT 513" and so on.
    QString reportText() const;

private:
    const Language &m_lang;
    std::array<QLabel *, 4> m_labels{};
    std::array<QLineEdit *, 4> m_boxes{};
    QPushButton *m_ok = nullptr;
    QPushButton *m_copy = nullptr;
};

} // namespace kw
