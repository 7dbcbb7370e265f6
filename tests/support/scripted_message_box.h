#pragma once

#include "messages.h"

#include <QList>
#include <QString>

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

    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override
    {
        reported.append({code, text, detail});
        return answers.isEmpty() ? kAnswerOk : answers.takeFirst();
    }
};

} // namespace kw::test
