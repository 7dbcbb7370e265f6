#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kw::test {

/// Answers the modal dialog of type T that the next call opens, from inside its event loop. A check
/// made in a timer cannot end that loop, so a missing dialog is recorded as a failure of the running
/// test and whatever modal window is up is closed: the test fails instead of waiting for its time-out.
/// Call it before the call that opens the dialog; answer(dialog) must close it.
template <typename T>
void answerModal(std::function<void(T *)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (T *dialog = qobject_cast<T *>(modal)) {
            answer(dialog);
            return;
        }
        QTest::qFail("the expected modal dialog is not open", __FILE__, __LINE__);
        if (auto *other = qobject_cast<QDialog *>(modal))
            other->reject();
        else if (modal)
            modal->close();
    });
}

} // namespace kw::test
