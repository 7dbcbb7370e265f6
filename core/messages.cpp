#include "messages.h"

#include "runtime_errors.h"
#include "string_table.h"

#include <optional>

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
constexpr int kTextNotAProfileFile = 3003;
/// No string-table text on that side of the text given.
constexpr int kNoText = 0;

struct HeadedMessage
{
    int code;
    int headingId;
    MessageButtons buttons;
};

// Codes whose box is a string-table heading with the text given under it.
constexpr HeadedMessage kHeadedMessages[] = {
    {kMsgConnectFailed, kTextConnectFailed, MessageButtons::RetryCancel},
    {kMsgConnectPortFailed, kTextConnectFailed, MessageButtons::Ok},
    {kMsgConnectionLost, kTextConnectionLost, MessageButtons::Ok},
    {kMsgProfileReadNotes, kTextReadNotes, MessageButtons::Ok},
};

struct FileMessage
{
    int code;
    int textId;
};

// Codes whose box names a file, in quotes, and says what is wrong with it.
constexpr FileMessage kFileMessages[] = {
    {kMsgNotAProfileFile, kTextNotAProfileFile},
    {kMsgPathIsFolder, 4210},
    {kMsgNotARegularFile, 4211},
    {kMsgFileTooLarge, 4212},
    {kMsgNotCompared, 4344},
    {kMsgSameFileAsInput, 4810},
    {kMsgSameFileAsOutput, 4811},
    {kMsgPdfNotWritten, 4333},
    {kMsgRecentProfileGone, 4505},
};

struct EmbeddingMessage
{
    int code;
    int beforeId; ///< kNoText: the text given comes first
    int afterId;  ///< kNoText: the text given comes last
    MessageButtons buttons;
};

// Codes whose box is the text given, with string-table texts before and after it.
constexpr EmbeddingMessage kEmbeddingMessages[] = {
    {kMsgPropertyNotReceived, 3005, 3006, MessageButtons::AbortRetryIgnore},
    {kMsgPropertyNotSent, 3005, 3007, MessageButtons::AbortRetryIgnore},
    {kMsgRowsNotSent, 3011, kNoText, MessageButtons::Ok},
    {kMsgRowsNotReceived, 3012, kNoText, MessageButtons::Ok},
    {kMsgTransferReport, kNoText, kNoText, MessageButtons::Ok},
    {kMsgTransferReportRestore, kNoText, kNoText, MessageButtons::RestoreOk},
    {kMsgReadingStopped, 4200, 4201, MessageButtons::YesNoDefaultNo},
    {kMsgReadBackMismatch, 4346, kNoText, MessageButtons::Ok},
    {kMsgReadBackMismatchRestore, 4346, kNoText, MessageButtons::RestoreOk},
    {kMsgBackupFailed, 4347, kNoText, MessageButtons::Ok},
    {kMsgCommentTooLong, 4220, 4221, MessageButtons::Ok},
    {kMsgLanguageAtNextStart, kNoText, kNoText, MessageButtons::Ok},
    {kMsgStationNote, kNoText, kNoText, MessageButtons::Ok},
};

/// The entry of a message table for code; null when the table has none.
template <typename Message, std::size_t N>
const Message *entryFor(const Message (&table)[N], int code)
{
    for (const Message &m : table) {
        if (m.code == code)
            return &m;
    }
    return nullptr;
}

/// A heading with the lines that say more under it, a blank line apart.
QString Headed(const QString &heading, const QString &body)
{
    return body.isEmpty() ? heading : heading + QStringLiteral("\n\n") + body;
}

/// The box of a code from one of the tables above; nothing when none of them has the code.
std::optional<ComposedMessage> composeFromTables(int code, const QString &text, const Language &lang)
{
    if (const FixedMessage *m = entryFor(kFixedMessages, code))
        return ComposedMessage{lang.GetResText(m->textId), m->buttons};
    if (const HeadedMessage *m = entryFor(kHeadedMessages, code))
        return ComposedMessage{Headed(lang.GetResText(m->headingId), text), m->buttons};
    if (const FileMessage *m = entryFor(kFileMessages, code))
        return ComposedMessage{QStringLiteral("'") + text + lang.GetResText(m->textId), MessageButtons::Ok};
    if (const EmbeddingMessage *m = entryFor(kEmbeddingMessages, code)) {
        QString embedded = m->beforeId == kNoText ? text : lang.GetResText(m->beforeId) + text;
        if (m->afterId != kNoText)
            embedded += lang.GetResText(m->afterId);
        return ComposedMessage{embedded, m->buttons};
    }
    return std::nullopt;
}

} // namespace

ComposedMessage ComposeMessage(int code, const QString &text, int languageOffset)
{
    const Language lang(languageOffset);
    auto res = [&lang](int id) { return lang.GetResText(id); };

    if (std::optional<ComposedMessage> message = composeFromTables(code, text, lang))
        return *message;
    switch (code) {
    case kMsgUtf16Profile:
        return {Headed(QStringLiteral("'") + text + res(kTextNotAProfileFile), res(kTextUtf16Profile)), MessageButtons::Ok};
    case kMsgPartialProfileSend:
        return {Headed(res(4823), text + QLatin1Char('\n') + res(4824)), MessageButtons::YesNoDefaultNo};
    case kMsgCommentNotKept:
        return {Headed(res(kTextCommentNotKept), Headed(text, res(kTextCommentNotKeptHelp))), MessageButtons::Ok};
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
