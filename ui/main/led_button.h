#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kw {

/// A round status LED that the user clicks. The program sets its state; a click does not toggle it
/// (the click handler shows the profile's state again). It takes the focus by a click only, so Tab
/// passes the LEDs by; once it has the focus, Space acts as one click.
class LedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LedButton(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    void setOnColor(const QColor &color);
    QColor onColor() const { return m_onColor; }
    static QColor offColor();

    /// Free text the program keeps with the LED ("blink" while it blinks).
    void setTag(const QString &tag) { m_tag = tag; }
    QString tag() const { return m_tag; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
    QColor m_onColor = Qt::yellow;
    QString m_tag;
};

} // namespace kw
