#pragma once

#include <QWidget>

namespace kw {

/// The connection indicator beside the status text: a dot, green while a charger is connected and red
/// otherwise. Its size follows the font, and its accessible name carries the state in words, so the
/// state does not depend on telling the colours apart.
class ConnectionDot : public QWidget
{
    Q_OBJECT

public:
    explicit ConnectionDot(QWidget *parent = nullptr);

    /// Shows the state, with text as the accessible name (the status strip's own wording).
    void setConnected(bool connected, const QString &text);
    bool connected() const { return m_connected; }
    /// The colour the dot is drawn in for a state; light enough on a dark palette, dark enough on a light one.
    static QColor colour(bool connected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_connected = false;
};

} // namespace kw
