#include "qt_message_box.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace kw {

namespace {

struct ButtonSpec
{
    QMessageBox::StandardButton button;
    MessageAnswer answer;
};

std::vector<ButtonSpec> buttonsOf(MessageButtons set)
{
    switch (set) {
    case MessageButtons::YesNo:
        return {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}};
    case MessageButtons::YesNoDefaultNo:
        return {{QMessageBox::Yes, kAnswerYes}, {QMessageBox::No, kAnswerNo}};
    case MessageButtons::RetryCancel:
        return {{QMessageBox::Retry, kAnswerRetry}, {QMessageBox::Cancel, kAnswerCancel}};
    case MessageButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, kAnswerAbort}, {QMessageBox::Retry, kAnswerRetry}, {QMessageBox::Ignore, kAnswerIgnore}};
    case MessageButtons::None:
    case MessageButtons::Ok:
        break;
    }
    return {{QMessageBox::Ok, kAnswerOk}};
}

// QMessageBox takes "No" or "Abort" as the escape button on its own; a question that decides about
// the user's data must be answered with a button instead.
class AnswerRequiredBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    bool requireAnswer = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (requireAnswer && event->key() == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (requireAnswer) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

} // namespace

int QtMessageBox::show(const QString &caption, const QString &text, MessageButtons buttons, const QString &detail)
{
    AnswerRequiredBox box(m_parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!detail.isEmpty())
        box.setDetailedText(detail);

    const std::vector<ButtonSpec> specs = buttonsOf(buttons);
    std::vector<std::pair<QAbstractButton *, MessageAnswer>> added;
    for (const ButtonSpec &spec : specs)
        added.emplace_back(box.addButton(spec.button), spec.answer);
    // The default is the first button, except for a risky question, where it is the safe No.
    const bool safeDefault = buttons == MessageButtons::YesNoDefaultNo;
    box.setDefaultButton(static_cast<QPushButton *>((safeDefault ? added.back() : added.front()).first));
    box.requireAnswer = buttons == MessageButtons::YesNo || buttons == MessageButtons::AbortRetryIgnore;
    if (buttons == MessageButtons::RetryCancel || safeDefault)
        box.setEscapeButton(added.back().first);
    else if (!box.requireAnswer)
        box.setEscapeButton(added.front().first);

    box.exec();
    for (const auto &[button, answer] : added) {
        if (box.clickedButton() == button)
            return answer;
    }
    return DefaultAnswer(buttons);
}

} // namespace kw
