#include "qt_message_box.h"

#include "string_table.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace kw {

namespace {

struct BoxButton
{
    int textId; ///< 0: the fixed text "OK"
    MessageAnswer answer;
    const char *objectName = nullptr; ///< for a button that tests and scripts find by name
};

std::vector<BoxButton> buttonsOf(MessageButtons set)
{
    switch (set) {
    case MessageButtons::YesNo:
        return {{4033, kAnswerYes}, {4034, kAnswerNo}};
    case MessageButtons::YesNoDefaultNo:
        return {{4033, kAnswerYes}, {4034, kAnswerNo}};
    case MessageButtons::RetryCancel:
        return {{4031, kAnswerRetry}, {4035, kAnswerCancel}};
    case MessageButtons::AbortRetryIgnore:
        return {{4030, kAnswerAbort}, {4031, kAnswerRetry}, {4032, kAnswerIgnore}};
    case MessageButtons::RestoreOk:
        return {{4612, kAnswerRestore, "RestoreBackupButton"}, {0, kAnswerOk}};
    case MessageButtons::YesNoCancel:
        return {{4033, kAnswerYes}, {4034, kAnswerNo}, {4035, kAnswerCancel}};
    case MessageButtons::None:
    case MessageButtons::Ok:
        break;
    }
    return {{0, kAnswerOk}};
}

/// Room that the title bar takes besides the caption (icon and window buttons), in pixels.
constexpr int kTitleBarExtra = 120;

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
    const Language english(Language::kEnglish);
    const Language &lang = m_lang ? *m_lang : english;

    AnswerRequiredBox box(m_parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!detail.isEmpty())
        box.setDetailedText(detail);

    // One role for all buttons keeps them in the set's order on every platform.
    const std::vector<BoxButton> boxButtons = buttonsOf(buttons);
    std::vector<std::pair<QAbstractButton *, MessageAnswer>> added;
    for (const BoxButton &wanted : boxButtons) {
        const QString label = wanted.textId == 0 ? QStringLiteral("OK") : lang.GetResText(wanted.textId);
        QPushButton *button = box.addButton(label, QMessageBox::ActionRole);
        if (wanted.objectName)
            button->setObjectName(QLatin1String(wanted.objectName));
        added.emplace_back(button, wanted.answer);
    }
    // The default is the first button, except for a risky question, where it is the safe No, and
    // for an offered restore, where it is OK: nothing is sent to the charger by Enter alone.
    const bool safeDefault = buttons == MessageButtons::YesNoDefaultNo || buttons == MessageButtons::RestoreOk;
    box.setDefaultButton(static_cast<QPushButton *>((safeDefault ? added.back() : added.front()).first));
    box.requireAnswer = buttons == MessageButtons::YesNo || buttons == MessageButtons::AbortRetryIgnore;
    if (buttons == MessageButtons::RetryCancel || buttons == MessageButtons::YesNoCancel || safeDefault)
        box.setEscapeButton(added.back().first);
    else if (!box.requireAnswer)
        box.setEscapeButton(added.front().first);

    // A short text would make the box narrower than its caption, and the title bar would cut it.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int captionWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption);
        grid->addItem(new QSpacerItem(captionWidth + kTitleBarExtra, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }

    box.exec();
    for (const auto &[button, answer] : added) {
        if (box.clickedButton() == button)
            return answer;
    }
    return DefaultAnswer(buttons);
}

} // namespace kw
