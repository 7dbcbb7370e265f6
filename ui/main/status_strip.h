#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;

namespace kw {

class ConnectionDot;
class Language;

/// The strip above the editor: the connection indicator, "not connected" or "connected", and the
/// connected charger's type.
class StatusStrip : public QWidget
{
    Q_OBJECT

public:
    /// spacing and typeWidth in pixels.
    StatusStrip(const Language &lang, int spacing, int typeWidth, QWidget *parent = nullptr);

    /// Shows the connected or not-connected state.
    void showConnection(bool connected);
    /// The charger type box.
    void setChargerType(const QString &text);

private:
    std::array<QLabel *, 2> m_statusText{};
    ConnectionDot *m_connectionDot = nullptr;
    QLineEdit *m_chargerType = nullptr;
};

} // namespace kw
