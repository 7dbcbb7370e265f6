#pragma once

#include <QString>

namespace kw {

class Language;

/// Button sets of the program's message boxes; the first button is the default.
/// YesNoDefaultNo asks about something risky: No is the default and Escape answers No.
/// RestoreOk offers a way back (Restore backup) beside OK: OK is the default and Escape answers OK,
/// so that only a deliberate click sends anything to the charger.
/// YesNoCancel asks before unsaved edits would be replaced: Escape answers Cancel, which stops the command.
enum class MessageButtons { None, Ok, YesNo, RetryCancel, AbortRetryIgnore, YesNoDefaultNo, RestoreOk, YesNoCancel };

/// Answers of a message box, as the commands expect them.
enum MessageAnswer : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerAbort = 3,
    kAnswerRetry = 4,
    kAnswerIgnore = 5,
    kAnswerYes = 6,
    kAnswerNo = 7,
    kAnswerRestore = 8, ///< Restore backup
};

/// Program message codes.
enum MessageCode : int {
    kMsgNotAProfileFile = 1001,
    kMsgConnectFailed = 1100,   ///< no answer to the login (text = the port, what to do), or no login word (detail = why)
    kMsgPropertyNotReceived = 1101,
    kMsgPropertyNotSent = 1102,
    kMsgRowsNotSent = 1103,     ///< after a send that left rows out; text = the rows
    kMsgRowsNotReceived = 1104, ///< after a receive that left rows out; text = the rows
    kMsgTransferReport = 1105,  ///< the window's closing report of a transfer; text = the whole message
    kMsgSendNeedsRestart = 1110,
    kMsgRestartToActivate = 1111,
    kMsgNoMoreConditions = 1120,
    kMsgSaveProfilePrompt = 1130,
    kMsgNotConnected = 1131,
    kMsgOldFirmware = 1132,
    kMsgReadingStopped = 1140, ///< text = line number and reason, "19 (number too large)"
    kMsgPathIsFolder = 1141,   ///< text = the path
    kMsgNotARegularFile = 1142, ///< text = the path
    kMsgFileTooLarge = 1143,   ///< text = the path
    kMsgCommentTooLong = 1144, ///< text = how many comment lines fit
    kMsgNoPrinter = 1150,      ///< the data sheet: no printer is set up
    kMsgPrintCancelled = 1151, ///< the print dialog was cancelled
    kMsgPrintFailed = 1152,    ///< the print job failed; detail = the printer
    kMsgPdfNotWritten = 1153,  ///< text = the path, detail = why
    kMsgIdentityIncomplete = 1154, ///< no sheet: the charger's identity rows did not all arrive
    kMsgNotCompared = 1155,        ///< text = the file: its reading stopped early
    kMsgSendVerified = 1156,       ///< read back after a send, the charger holds the sent profile
    kMsgReadBackMismatch = 1157,   ///< text = the properties that differ or did not come back
    kMsgBackupFailed = 1158,       ///< text = why; nothing was sent
    kMsgTransferReportRestore = 1159, ///< as kMsgTransferReport, offering Restore backup
    kMsgReadBackMismatchRestore = 1160, ///< as kMsgReadBackMismatch, offering Restore backup
    kMsgConnectionLost = 1161,  ///< the line of a connected charger failed; text = the port, the cause, what to do
    kMsgConnectPortFailed = 1162, ///< Connect: the port did not open or failed during the login; text as 1161
    kMsgSameFileAsInput = 1171,  ///< a file to write is one the command reads; text = the path, detail = the input
    kMsgSameFileAsOutput = 1172, ///< two files a command writes are one; text = the path, detail = the other
    kMsgProfileReadNotes = 1176, ///< a profile was loaded; text = the notes on its reading, one per line
    kMsgUtf16Profile = 1177,     ///< text = the path of a profile file saved as UTF-16
    kMsgCommentNotKept = 1178,   ///< not saved: text = the comment lines that would not read back, one per line
    kMsgPartialProfileSend = 1179, ///< Send of a profile from a file that leaves values to the defaults; text = why
    kMsgLanguageAtNextStart = 1450, ///< text = the whole note, in the newly chosen language
    kMsgRecentProfileGone = 1451,   ///< text = the path, taken off the recent profiles
    kMsgStationNote = 1452,         ///< the production station's file or set-up; text = the whole message
    kMsgPortInUse = 8005,
    kMsgFirstPortError = 8000,
    kMsgLastPortError = 8021,
    kMsgFileNotSaved = 31036,
    kMsgFileNotLoaded = 31037,
    kMsgDialogCancelled = 32755,
};

struct ComposedMessage
{
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
};

/// The message text and button set for a code; text is embedded by the codes that name a file or property.
/// Buttons None means that nothing is shown (a cancelled file dialog).
ComposedMessage ComposeMessage(int code, const QString &text, int languageOffset);

/// The first button of a set: what a box answers when the user just confirms.
MessageAnswer DefaultAnswer(MessageButtons buttons);
/// True when answer is one of the buttons of the set.
bool IsAnswerOf(MessageButtons buttons, int answer);

/// The modal box that shows a composed message (a platform service).
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    /// Shows text with the caption and buttons and returns the answer (1..8).
    /// detail is extra text for the curious (an operating-system error), may be empty.
    virtual int show(const QString &caption, const QString &text, MessageButtons buttons,
                     const QString &detail) = 0;
};

/// Where commands report errors and put questions: the program's one message routine.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) = 0;
    /// The language the messages are shown in, for a caller that builds a detail text.
    virtual int languageOffset() const;
};

/// ShowMessageByCode on a message box service, in the language of lang.
class MessageBoxReporter : public MessageSink
{
public:
    MessageBoxReporter(MessageBoxService &box, const Language &lang) : m_box(&box), m_lang(&lang) {}
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override;
    int languageOffset() const override;

private:
    MessageBoxService *m_box;
    const Language *m_lang;
};

} // namespace kw
