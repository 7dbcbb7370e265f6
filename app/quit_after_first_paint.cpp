#include "quit_after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace kw {

namespace {

class FirstPaintQuit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued, so that the paint that was asked for completes before the program ends.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

void QuitAfterFirstPaintWhenAsked(QWidget &window)
{
    if (qEnvironmentVariableIntValue("KENNWERK_QUIT_AFTER_SHOW") != 1)
        return;
    window.installEventFilter(new FirstPaintQuit(&window));
}

} // namespace kw
