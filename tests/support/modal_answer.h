#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kw::test {

/// Answers the modal dialog of type T that the next call opens, from inside its event loop. The call
/// may run event loops of its own first (a charger's reply), so the dialog is looked for on every
/// pass until it is up. A check made in a timer cannot end that loop, so a dialog that does not come
/// within five seconds is recorded as a failure of the running test and whatever modal window is up
/// is closed: the test fails instead of waiting for its time-out. Call it before the call that opens
/// the dialog; answer(dialog) must close it.
template <typename T>
void answerModal(std::function<void(T *)> answer)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        T *dialog = qobject_cast<T *>(modal);
        if (!dialog && waited->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (dialog) {
            answer(dialog);
            return;
        }
        QTest::qFail("the expected modal dialog is not open", __FILE__, __LINE__);
        if (auto *other = qobject_cast<QDialog *>(modal))
            other->reject();
        else if (modal)
            modal->close();
    });
    poll->start(0);
}

} // namespace kw::test
