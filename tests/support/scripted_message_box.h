#pragma once

#include "messages.h"
#include "string_table.h"

#include <QList>
#include <QString>
#include <QTest>

namespace kw::test {

/// A message box that records what it was asked to show and answers from a script
/// (the box's first button once the script is used up).
class ScriptedMessageBox : public MessageBoxService
{
public:
    struct Shown
    {
        QString caption;
        QString text;
        MessageButtons buttons;
        QString detail;
    };

    QList<int> answers;
    QList<Shown> shown;

    int show(const QString &caption, const QString &text, MessageButtons buttons, const QString &detail) override
    {
        shown.append({caption, text, buttons, detail});
        return answers.isEmpty() ? DefaultAnswer(buttons) : answers.takeFirst();
    }
};

/// A message sink that records the codes reported to it and answers from a script.
class RecordingMessages : public MessageSink
{
public:
    struct Reported
    {
        int code;
        QString text;
        QString detail;
    };

    QList<int> answers;
    QList<Reported> reported;

    /// Answers as a real box would: a scripted answer that is one of the message's buttons, else the
    /// first button (never Ok to a box that has no Ok). A scripted answer the box cannot give fails
    /// the running test: the script is wrong.
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override
    {
        reported.append({code, text, detail});
        const MessageButtons buttons = ComposeMessage(code, text, Language::kEnglish).buttons;
        if (answers.isEmpty())
            return DefaultAnswer(buttons);
        const int answer = answers.takeFirst();
        if (!IsAnswerOf(buttons, answer)) {
            QTest::qFail(qPrintable(QStringLiteral("message %1 cannot answer %2").arg(code).arg(answer)), __FILE__, __LINE__);
            return DefaultAnswer(buttons);
        }
        return answer;
    }
};

} // namespace kw::test
