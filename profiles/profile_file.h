#pragma once

#include "whole_file_write.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace kw {

class Capsule;
class MessageSink;

/// How far LoadProfileFile recognised a file; only kProfileRecognised is a valid profile file.
enum ProfileRecognition : std::int16_t {
    kProfileNoMakerHeader = -1,
    kProfileRecognised = 1,
    kProfileNoGeneralSection = 2,
};

/// Reading stops after this many lines; empty lines count.
inline constexpr int kProfileMaxLines = 1200;

/// Files larger than this are refused before they are read; a profile file is about 5 kB.
inline constexpr qint64 kProfileMaxFileBytes = 1024 * 1024;

/// Why the reading of a profile file ended before the file did. The values already read stay applied;
/// every later line was left unread.
enum class ProfileReadStop : std::uint8_t {
    None,
    KeyWithoutEquals,     ///< a known key without "="
    NumberTooLarge,       ///< a number that does not fit 32 bits after scaling
    SectionWithoutNumber, ///< "[Abschnitt" without a number after it
    TooManyLines,         ///< text after line kProfileMaxLines
};

/// A line that the reader passed over without taking anything from it: an unknown key, a key outside
/// its section, an unknown header or a header out of place.
struct ProfileIgnoredLine
{
    int number = 0; ///< 1-based
    QString text;

    friend bool operator==(const ProfileIgnoredLine &, const ProfileIgnoredLine &) = default;
};

/// Why a line that names a setting was passed over: the reader takes a key only as it is written.
enum class PassedOverReason : std::uint8_t {
    BlankBeforeEquals, ///< "Max_Netz_Strom = 11"
    LetterCase,        ///< "max_netz_strom=11"
    LeadingBlank,      ///< " Max_Netz_Strom=11"
};

/// A line that looks like a setting of the part it stands in but was passed over, so its value is not
/// taken: the profile keeps what it had there.
struct PassedOverSetting
{
    int number = 0; ///< 1-based
    QString text;
    PassedOverReason reason = PassedOverReason::BlankBeforeEquals;
    QString key;    ///< the key the line meant, as the file format writes it

    friend bool operator==(const PassedOverSetting &, const PassedOverSetting &) = default;
};

/// Why a profile file could not be read at all.
enum class ProfileFileProblem : std::uint8_t {
    None,
    NotFound,
    IsFolder,
    NotRegularFile, ///< a fifo, device or socket: never opened, so nothing can block
    NoPermission,
    TooLarge,       ///< more than kProfileMaxFileBytes
    ReadFailed,
};

/// What reading a profile file found besides the values.
struct ProfileReadReport
{
    ProfileFileProblem fileProblem = ProfileFileProblem::None;
    int osError = 0; ///< errno of a failed open or read, 0 otherwise
    std::int16_t recognition = kProfileNoMakerHeader;
    int stoppedAtLine = 0; ///< 1-based line at which reading stopped early, 0 when it read to the end
    ProfileReadStop stopReason = ProfileReadStop::None;
    QList<ProfileIgnoredLine> ignoredLines;
    /// Headers that are none of the file's ("[Abschnit 2]"): the values after one may belong to
    /// another section than the file meant. They are among ignoredLines too.
    QList<ProfileIgnoredLine> unknownHeaders;
    /// The text ends without a line end: the file may have been cut off.
    bool cutOff = false;
    /// The text is UTF-16, which the reader does not read: it finds no profile in it.
    bool utf16 = false;
    /// Lines among ignoredLines that name a setting in another spelling.
    QList<PassedOverSetting> passedOverSettings;
    /// Of the profile's rows that a send writes, how many took a value from the file, of how many.
    int writableRowsRead = 0;
    int writableRows = 0;
    /// The parts of the profile without any value from the file, in order: 0 for the general settings,
    /// 1 to 7 for the sections.
    QList<int> partsWithoutValues;
    /// The last part the file gave a value to (0 for the general settings), -1 for none.
    int lastPartRead = -1;
    /// The file ends inside a value line (cutOff): its value may be cut short (line number, 0 for none).
    int cutValueLine = 0;
    /// The device line below the maker header ("ZLT 528"), as the file has it; empty when it has none.
    QString deviceLine;

    bool stopped() const { return stopReason != ProfileReadStop::None; }
    /// A profile read from this file would send some rows with the built-in defaults (or a cut value)
    /// rather than the file's own.
    bool leavesRowsToDefaults() const { return writableRowsRead < writableRows || cutValueLine > 0; }
};

/// String-table id of the short reason for a stop ("number too large"), 0 for None.
int ProfileReadStopTextId(ProfileReadStop reason);

/// The profile file text (Windows-1252, CR LF) for the capsule and comment. deviceLine, when not empty,
/// is written as the device line instead of the one the capsule's type gives (a file converted keeps
/// the line it was read with).
QByteArray FormatProfileFile(const Capsule &capsule, const QString &comment, const QString &deviceLine = {});

/// comment as a profile file of capsule gives it back once saved: every line ended by CR LF, empty
/// lines and lines that start with "[" gone, characters that Windows-1252 lacks as "?".
QString CommentAsSaved(const Capsule &capsule, const QString &comment);

/// What reading a saved profile file would make of one line of its comment. The comment block is the
/// file's last; the reader takes each of its lines as it is, except the ones below.
enum class CommentLineProblem : std::uint8_t {
    Empty,          ///< skipped by the reader: the line goes, its text is kept (only a note)
    ReadAsHeader,   ///< starts with "[": read as a header and lost
    EndsComment,    ///< "[Ende …]": ends the comment, the lines after it are no comment any more
    ReadAsValue,    ///< after an end of the comment: read as the setting named by key
    LostAfterEnd,   ///< after an end of the comment: lost
    StopsReading,   ///< after an end of the comment: ends the reading of the file
    Unencodable,    ///< holds characters Windows-1252 lacks; they would be saved as "?"
    BeyondLastLine, ///< this line and every later one do not fit in a file the reader reads whole
};

struct CommentLineFinding
{
    int line = 0;     ///< 1-based, as the comment box counts
    int lastLine = 0; ///< the last line of a run that is one finding (empty lines, lines lost), else line
    CommentLineProblem problem = CommentLineProblem::Empty;
    QString text;   ///< the line as typed
    QString detail; ///< ReadAsValue: the key; Unencodable: the characters, each once
};

/// Every line of comment that a saved profile file would not give back as typed, in line order. Only
/// the first line beyond the file's last is named; empty lines in a row and the lines lost after an end
/// of the comment are one finding each. A line that does not come back is not also named for
/// characters the file lacks. Line ends of any kind (CR LF, LF, CR) count alike.
QList<CommentLineFinding> CommentLineFindings(const QString &comment);
/// Whether every line of comment comes back from a saved file as typed, empty lines aside, without
/// listing the lines: CommentLineFindings has no finding that stops a save but BeyondLastLine (which the
/// save's own length check covers).
bool CommentComesBack(const QString &comment);
/// Whether a finding stops a save: every problem but an empty line.
inline bool StopsSave(const CommentLineFinding &finding) { return finding.problem != CommentLineProblem::Empty; }
/// A finding in one sentence, "Line 3 (“[Abschnitt 2]”) would be read as a header and lost.", in the
/// language of languageOffset.
QString CommentLineFindingText(const CommentLineFinding &finding, int languageOffset);
/// The findings one per line, at most maxLines of them and a line that counts the rest.
QString CommentFindingsText(const QList<CommentLineFinding> &findings, int languageOffset, qsizetype maxLines = 5);
/// When comment holds a line that stops a save, tells messages which (kMsgCommentNotKept) and gives true.
bool ReportCommentNotKept(const QString &comment, MessageSink &messages);
/// comment with every character that Windows-1252 lacks as "?", as a file would hold it.
QString CommentAsEncodable(const QString &comment);

/// Lines of file text as the reader counts them: LF, CR LF and a lone CR each end a line, and a last
/// line without line end counts too.
int ProfileLineCount(QByteArrayView text);
/// How many comment lines a profile file of this capsule can hold and still be read back whole.
int ProfileCommentLinesThatFit(const Capsule &capsule);

/// Writes the capsule and comment to path with WriteWholeFile. On failure the error goes to messages
/// with its code, the result is false and a file already at path is left as it was. Refuses a target
/// that exists and is not a regular file, one of others, a profile whose comment would not read back as
/// typed (ReportCommentNotKept) and one whose file would be longer than the reader reads. A replaced
/// file keeps its mode, and its owner and group where the process may set them.
bool SaveProfileFile(const Capsule &capsule, const QString &comment, const QString &path, MessageSink &messages,
                     const FilesInUse &others = {}, const QString &deviceLine = {});

/// Reads the file at path: only a regular file (or a link to one) of at most kProfileMaxFileBytes.
/// Never waits on a fifo or device.
ProfileFileProblem ReadProfileFileBytes(const QString &path, QByteArray &content, int *osError = nullptr);

/// Applies the value lines of the file at path to the capsule and appends its comment block to comment.
/// Errors end the reading at that line; what was applied stays. A file that cannot be read changes
/// nothing and gives kProfileNoMakerHeader. report, when given, says why and where reading stopped.
std::int16_t LoadProfileFile(Capsule &capsule, QString &comment, const QString &path, ProfileReadReport *report = nullptr);

/// Parses the lines of a profile file held in memory, as LoadProfileFile does. Text that starts with
/// the UTF-8 byte-order mark is read as UTF-8, any other as Windows-1252.
std::int16_t ReadProfileText(Capsule &capsule, QString &comment, QByteArrayView content, ProfileReadReport *report = nullptr);

} // namespace kw
