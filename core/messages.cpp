#include "messages.h"

#include "runtime_errors.h"
#include "string_table.h"

namespace kw {

namespace {

struct FixedMessage
{
    int code;
    int textId;
    MessageButtons buttons;
};

// Codes whose box is one string-table text.
constexpr FixedMessage kFixedMessages[] = {
    {kMsgSendNeedsRestart, 3008, MessageButtons::Ok},
    {kMsgRestartToActivate, 3009, MessageButtons::Ok},
    {kMsgNoMoreConditions, 3030, MessageButtons::Ok},
    {kMsgSaveProfilePrompt, 3020, MessageButtons::YesNoCancel},
    {kMsgNotConnected, 3021, MessageButtons::Ok},
    {kMsgOldFirmware, 3022, MessageButtons::Ok},
    {kMsgPortInUse, 3010, MessageButtons::Ok},
    {kMsgNoPrinter, 4330, MessageButtons::Ok},
    {kMsgPrintCancelled, 4331, MessageButtons::Ok},
    {kMsgPrintFailed, 4332, MessageButtons::Ok},
    {kMsgIdentityIncomplete, 4334, MessageButtons::Ok},
    {kMsgSendVerified, 4345, MessageButtons::Ok},
    {kMsgFileNotSaved, 3001, MessageButtons::Ok},
    {kMsgFileNotLoaded, 3002, MessageButtons::Ok},
};

constexpr int kTextConnectFailed = 3004;
constexpr int kTextConnectionLost = 4730;
constexpr int kTextReadNotes = 4799;    ///< "The file was read, with these notes:"
constexpr int kTextUtf16Profile = 4802; ///< what to do with a UTF-16 file
constexpr int kTextCommentNotKept = 4859;
constexpr int kTextCommentNotKeptHelp = 4860;

/// A heading with the lines that say more under it, a blank line apart.
QString Headed(const QString &heading, const QString &body)
{
    return body.isEmpty() ? heading : heading + QStringLiteral("\n\n") + body;
}

} // namespace

ComposedMessage ComposeMessage(int code, const QString &text, int languageOffset)
{
    const Language lang(languageOffset);
    auto res = [&lang](int id) { return lang.GetResText(id); };

    for (const FixedMessage &m : kFixedMessages) {
        if (m.code == code)
            return {res(m.textId), m.buttons};
    }
    switch (code) {
    case kMsgConnectFailed:
        return {Headed(res(kTextConnectFailed), text), MessageButtons::RetryCancel};
    case kMsgConnectPortFailed:
        return {Headed(res(kTextConnectFailed), text), MessageButtons::Ok};
    case kMsgConnectionLost:
        return {Headed(res(kTextConnectionLost), text), MessageButtons::Ok};
    case kMsgNotAProfileFile:
        return {QStringLiteral("'") + text + res(3003), MessageButtons::Ok};
    case kMsgUtf16Profile:
        return {Headed(QStringLiteral("'") + text + res(3003), res(kTextUtf16Profile)), MessageButtons::Ok};
    case kMsgProfileReadNotes:
        return {Headed(res(kTextReadNotes), text), MessageButtons::Ok};
    case kMsgPropertyNotReceived:
        return {res(3005) + text + res(3006), MessageButtons::AbortRetryIgnore};
    case kMsgPropertyNotSent:
        return {res(3005) + text + res(3007), MessageButtons::AbortRetryIgnore};
    case kMsgRowsNotSent:
        return {res(3011) + text, MessageButtons::Ok};
    case kMsgRowsNotReceived:
        return {res(3012) + text, MessageButtons::Ok};
    case kMsgTransferReport:
        return {text, MessageButtons::Ok};
    case kMsgTransferReportRestore:
        return {text, MessageButtons::RestoreOk};
    case kMsgReadingStopped:
        return {res(4200) + text + res(4201), MessageButtons::YesNoDefaultNo};
    case kMsgPartialProfileSend:
        return {Headed(res(4823), text + QLatin1Char('\n') + res(4824)), MessageButtons::YesNoDefaultNo};
    case kMsgPathIsFolder:
        return {QStringLiteral("'") + text + res(4210), MessageButtons::Ok};
    case kMsgNotARegularFile:
        return {QStringLiteral("'") + text + res(4211), MessageButtons::Ok};
    case kMsgFileTooLarge:
        return {QStringLiteral("'") + text + res(4212), MessageButtons::Ok};
    case kMsgNotCompared:
        return {QStringLiteral("'") + text + res(4344), MessageButtons::Ok};
    case kMsgReadBackMismatch:
        return {res(4346) + text, MessageButtons::Ok};
    case kMsgReadBackMismatchRestore:
        return {res(4346) + text, MessageButtons::RestoreOk};
    case kMsgBackupFailed:
        return {res(4347) + text, MessageButtons::Ok};
    case kMsgSameFileAsInput:
        return {QStringLiteral("'") + text + res(4810), MessageButtons::Ok};
    case kMsgSameFileAsOutput:
        return {QStringLiteral("'") + text + res(4811), MessageButtons::Ok};
    case kMsgPdfNotWritten:
        return {QStringLiteral("'") + text + res(4333), MessageButtons::Ok};
    case kMsgCommentTooLong:
        return {res(4220) + text + res(4221), MessageButtons::Ok};
    case kMsgCommentNotKept:
        return {Headed(res(kTextCommentNotKept), Headed(text, res(kTextCommentNotKeptHelp))), MessageButtons::Ok};
    case kMsgLanguageAtNextStart:
    case kMsgStationNote:
        return {text, MessageButtons::Ok};
    case kMsgRecentProfileGone:
        return {QStringLiteral("'") + text + res(4505), MessageButtons::Ok};
    case kMsgDialogCancelled:
        return {QString(), MessageButtons::None};
    default:
        break;
    }
    if (code >= kMsgFirstPortError && code <= kMsgLastPortError)
        return {res(3050), MessageButtons::Ok};
    if (code >= 1000)
        return {res(3051) + QString::number(code) + res(3052), MessageButtons::Ok};
    // A run-time error names what it is about (a file) in the main text.
    if (!text.isEmpty())
        return {RuntimeErrorDescription(code, languageOffset) + QStringLiteral(": ") + text, MessageButtons::Ok};
    return {RuntimeErrorDescription(code, languageOffset), MessageButtons::Ok};
}

MessageAnswer DefaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return kAnswerYes;
    case MessageButtons::YesNoDefaultNo:
        return kAnswerNo;
    case MessageButtons::RetryCancel:
        return kAnswerRetry;
    case MessageButtons::AbortRetryIgnore:
        return kAnswerAbort;
    case MessageButtons::None:
    case MessageButtons::Ok:
    case MessageButtons::RestoreOk:
        break;
    }
    return kAnswerOk;
}

bool IsAnswerOf(MessageButtons buttons, int answer)
{
    switch (buttons) {
    case MessageButtons::None:
    case MessageButtons::Ok:
        return answer == kAnswerOk;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoDefaultNo:
        return answer == kAnswerYes || answer == kAnswerNo;
    case MessageButtons::RetryCancel:
        return answer == kAnswerRetry || answer == kAnswerCancel;
    case MessageButtons::AbortRetryIgnore:
        return answer == kAnswerAbort || answer == kAnswerRetry || answer == kAnswerIgnore;
    case MessageButtons::RestoreOk:
        return answer == kAnswerRestore || answer == kAnswerOk;
    case MessageButtons::YesNoCancel:
        return answer == kAnswerYes || answer == kAnswerNo || answer == kAnswerCancel;
    }
    return false;
}

int MessageBoxReporter::ShowMessageByCode(int code, const QString &text, const QString &detail)
{
    const ComposedMessage message = ComposeMessage(code, text, m_lang->offset());
    if (message.buttons == MessageButtons::None)
        return kAnswerOk;
    const int answer = m_box->show(QString::fromUtf16(kApplicationTitle), message.text, message.buttons, detail);
    // A box that was closed some other way counts as its first button, never as an answer the caller
    // does not expect.
    return IsAnswerOf(message.buttons, answer) ? answer : DefaultAnswer(message.buttons);
}

int MessageSink::languageOffset() const
{
    return Language::kEnglish;
}

int MessageBoxReporter::languageOffset() const
{
    return m_lang->offset();
}

} // namespace kw
