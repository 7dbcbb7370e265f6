#include "profile_file.h"

#include "ansi_text.h"
#include "capsule.h"
#include "file_errors.h"
#include "log_categories.h"
#include "messages.h"
#include "property_values.h"
#include "runtime_errors.h"
#include "string_table.h"
#include "value_helpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace kw {

namespace {

constexpr char kLineEnd[] = "\r\n";

// Rows whose values are decimal digit codes, written zero-filled to three digits; by storage index, the
// same for every capsule, looked up once.
bool isDigitCodeRow(int index)
{
    static const std::vector<bool> digitCodes = [] {
        const Capsule layout;
        std::vector<bool> rows(Capsule::kRowCount, false);
        for (int i = 0; i < Capsule::kRowCount; ++i) {
            const int id = MakeParID(layout.row(i).hi, layout.row(i).lo);
            const PropertyInfo *p = id > 0 ? FindProperty(id) : nullptr;
            rows[i] = p && (p->kind == ValueKind::DigitCode || p->kind == ValueKind::TempSensors);
        }
        return rows;
    }();
    return digitCodes[index];
}

/// The value of row as the file shows it, from the raw value as GetDataFromCapsule gives it.
double shownValue(const PropertyRecord &row)
{
    return ShownFromRaw(LimitVal<std::int32_t>(row.value, 0, 65535), row.scale);
}

/// Writes the value of row (at storage index) to out (room for 24 characters) when it is a whole number
/// or a digit code, nearly every value of a profile, and gives the count; 0 for any other value, which
/// takes the general number format. For a whole number below 10^15 both give the same digits.
int writeWholeValue(int index, const PropertyRecord &row, char *out)
{
    const double shown = shownValue(row);
    const bool digitCode = isDigitCodeRow(index);
    const double whole = digitCode ? RoundHalfEven(shown) : shown;
    if (!(std::abs(whole) < 1e15 && std::trunc(whole) == whole))
        return 0;
    // Digits from the end of the buffer; digit codes are zero-filled to three.
    char digits[24];
    char *first = std::end(digits);
    long long magnitude = std::llabs(static_cast<long long>(whole));
    const int width = digitCode ? 3 : 1;
    for (int count = 0; magnitude != 0 || count < width; ++count, magnitude /= 10)
        *--first = char('0' + magnitude % 10);
    if (whole < 0)
        *--first = '-';
    const int count = int(std::end(digits) - first);
    std::memcpy(out, first, size_t(count));
    return count;
}

/// The key names of the rows as file bytes, by storage index: the same for every capsule, converted once.
QByteArray keyBytes(int index, const QString &key)
{
    static const std::vector<QByteArray> keys = [] {
        const Capsule layout;
        std::vector<QByteArray> bytes;
        bytes.reserve(Capsule::kRowCount);
        for (int i = 0; i < Capsule::kRowCount; ++i)
            bytes.push_back(ToWindows1252(layout.row(i).key));
        return bytes;
    }();
    return QLatin1StringView(keys[index]) == key ? keys[index] : ToWindows1252(key);
}

/// The file's bytes, line by line.
class LineWriter
{
public:
    explicit LineWriter(qsizetype commentSize) { m_bytes.reserve(5000 + commentSize); } // a profile without comment is about 4,600 bytes
    void line(QByteArrayView text = {})
    {
        m_bytes += text;
        m_bytes += kLineEnd;
    }
    void valueLine(int index, const PropertyRecord &row)
    {
        // The usual line is put together on the stack and appended at once.
        const QByteArray key = keyBytes(index, row.key);
        char text[128];
        if (key.size() <= 64) {
            qsizetype size = key.size();
            std::memcpy(text, key.constData(), size_t(size));
            text[size++] = '=';
            if (const int digits = writeWholeValue(index, row, text + size)) {
                size += digits;
                text[size++] = '\r';
                text[size++] = '\n';
                m_bytes.append(text, size);
                return;
            }
        }
        // The file always carries ASCII digits, "-" and "." whatever the machine's regional settings,
        // so the number is formatted without a locale.
        m_bytes += key;
        m_bytes += '=';
        m_bytes += QByteArray::number(shownValue(row), 'g', 15);
        m_bytes += kLineEnd;
    }
    void raw(QByteArrayView bytes) { m_bytes += bytes; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

/// The walk of GetNextPar from Par_Root, by storage index: the rows follow each other in identifier
/// order, so the walk needs no search for each row.
class CapsuleWalk
{
public:
    explicit CapsuleWalk(const Capsule &capsule) : m_capsule(capsule) { settle(); }
    bool atOrBelow(int lastId) const { return m_row && m_id <= lastId; }
    int id() const { return m_id; }
    const PropertyRecord &row() const { return *m_row; }
    int index() const { return m_index; }
    void next()
    {
        ++m_index;
        settle();
    }

private:
    /// Takes the row at m_index, or ends the walk at the end marker or an empty row.
    void settle()
    {
        m_row = nullptr;
        if (m_index >= Capsule::kRowCount)
            return;
        const PropertyRecord &r = m_capsule.row(m_index);
        if ((r.hi == 255 && r.lo == 255) || (r.hi == 0 && r.lo == 0))
            return;
        m_row = &r;
        m_id = MakeParID(r.hi, r.lo);
    }

    const Capsule &m_capsule;
    int m_index = 1; ///< the row after Par_Root
    const PropertyRecord *m_row = nullptr;
    int m_id = 0;
};

constexpr int kLastIdentityId = 19;

} // namespace

QByteArray FormatProfileFile(const Capsule &capsule, const QString &comment, const QString &deviceLine)
{
    LineWriter out(comment.size());
    out.line("[Omvik Vovoviduzo]");
    const int typeNumber = 510 + LoByte(capsule.GetDataFromCapsule(0, kParTypeLastDigit));
    if (!deviceLine.isEmpty())
        out.line(ToWindows1252(deviceLine));
    else
        out.line(typeNumber <= 536 ? "ZLT " + QByteArray::number(typeNumber) : QByteArray("ZLT 5xx"));
    out.line();
    out.line();
    out.line("[Allgemeine Einstellungen]");

    auto valueLine = [&](const CapsuleWalk &walk) { out.valueLine(walk.index(), walk.row()); };

    CapsuleWalk walk(capsule);
    for (; walk.atOrBelow(kLastGeneralId); walk.next()) {
        if (walk.id() > kLastIdentityId && !walk.row().key.isEmpty())
            valueLine(walk);
    }
    for (int n = 1; n <= kSectionCount; ++n) {
        out.line();
        out.line();
        out.line("[Abschnitt " + QByteArray::number(n) + ']');
        for (; walk.atOrBelow(SectionBaseId(n) + 49); walk.next()) {
            if (walk.id() >= SectionBaseId(n))
                valueLine(walk);
        }
    }

    if (!comment.isEmpty()) {
        out.line();
        out.line();
        out.line("[Start Kommentar]");
        out.raw(ToWindows1252(comment));
        // A comment read from a file ends with a line end, and the line end written after it makes the
        // format's empty line before the end of the comment. Where that line would push the end past
        // the last line the reader reads, it is left out: the file must come back whole.
        const bool endsWithLineEnd = comment.endsWith(QLatin1Char('\n')) || comment.endsWith(QLatin1Char('\r'));
        if (!endsWithLineEnd || ProfileLineCount(out.bytes()) + 2 <= kProfileMaxLines)
            out.line();
        out.line("[Ende Kommentar]");
    }
    return out.bytes();
}

QString CommentAsSaved(const Capsule &capsule, const QString &comment)
{
    // The writer and the reader between them decide what survives, so ask them rather than restate it.
    Capsule scratch = capsule;
    QString readBack;
    ReadProfileText(scratch, readBack, FormatProfileFile(capsule, comment));
    return readBack;
}

QString CommentLineFindingText(const CommentLineFinding &finding, int languageOffset)
{
    const Language lang(languageOffset);
    QString reason;
    switch (finding.problem) {
    case CommentLineProblem::Empty:
        reason = lang.GetResText(4851);
        break;
    case CommentLineProblem::ReadAsHeader:
        reason = lang.GetResText(4852);
        break;
    case CommentLineProblem::EndsComment:
        reason = lang.GetResText(4853);
        break;
    case CommentLineProblem::ReadAsValue:
        reason = lang.GetResText(4854).arg(finding.detail);
        break;
    case CommentLineProblem::LostAfterEnd:
        reason = lang.GetResText(4855);
        break;
    case CommentLineProblem::StopsReading:
        reason = lang.GetResText(4856);
        break;
    case CommentLineProblem::Unencodable:
        reason = lang.GetResText(4857).arg(finding.detail);
        break;
    case CommentLineProblem::BeyondLastLine:
        reason = lang.GetResText(4858).arg(ProfileCommentLinesThatFit(Capsule()));
        break;
    }
    // A long line is named by its start; the line number finds it.
    constexpr qsizetype kShownChars = 40;
    const QString shown = finding.text.size() > kShownChars ? finding.text.first(kShownChars) + u'…' : finding.text;
    if (finding.lastLine > finding.line) {
        const int runText = finding.problem == CommentLineProblem::Empty ? 4862 : 4863;
        return lang.GetResText(runText).arg(finding.line).arg(finding.lastLine).arg(shown);
    }
    return lang.GetResText(4850).arg(finding.line).arg(shown) + u' ' + reason;
}

QString CommentFindingsText(const QList<CommentLineFinding> &findings, int languageOffset, qsizetype maxLines)
{
    QStringList lines;
    for (qsizetype i = 0; i < findings.size() && i < maxLines; ++i)
        lines.append(CommentLineFindingText(findings[i], languageOffset));
    if (findings.size() > maxLines)
        lines.append(Language(languageOffset).GetResText(4861).arg(findings.size() - maxLines));
    return lines.join(u'\n');
}

bool ReportCommentNotKept(const QString &comment, MessageSink &messages)
{
    if (CommentComesBack(comment))
        return false;
    QList<CommentLineFinding> findings = CommentLineFindings(comment);
    // A comment too long for the file has a message of its own, which says how many lines fit.
    findings.removeIf([](const CommentLineFinding &f) { return !StopsSave(f) || f.problem == CommentLineProblem::BeyondLastLine; });
    if (findings.isEmpty())
        return false;
    messages.ShowMessageByCode(kMsgCommentNotKept, CommentFindingsText(findings, messages.languageOffset()));
    return true;
}

int ProfileCommentLinesThatFit(const Capsule &capsule)
{
    // The comment block adds two empty lines, its two headers and the line end after the comment; a
    // comment of n lines therefore takes n + 4 lines.
    return kProfileMaxLines - ProfileLineCount(FormatProfileFile(capsule, QString())) - 4;
}

namespace {

/// The path and why an operation on it failed, for a message's detail. The system's reason is given in
/// the message's language where it is a common one; systemFirst prefers it over Qt's text in English too.
QString failureDetail(const QString &path, const FileWriteResult &result, const MessageSink &messages,
                      bool systemFirst = false)
{
    const int offset = messages.languageOffset();
    const bool system = result.osError != 0 && (systemFirst || offset == Language::kGerman);
    QString reason = system ? SystemErrorText(result.osError, offset) : result.qtReason;
    if (reason.isEmpty())
        reason = FileWriteProblemText(result, offset);
    return path + QStringLiteral(": ") + reason;
}

/// Tells messages why the profile was not saved at path.
void reportNotSaved(const QString &path, const FileWriteResult &result, MessageSink &messages)
{
    switch (result.problem) {
    case FileWriteProblem::None:
        return;
    case FileWriteProblem::NotRegularFile:
        messages.ShowMessageByCode(kMsgNotARegularFile, path);
        return;
    case FileWriteProblem::SameAsInput:
        messages.ShowMessageByCode(kMsgSameFileAsInput, path, result.sameAs);
        return;
    case FileWriteProblem::SameAsOutput:
        messages.ShowMessageByCode(kMsgSameFileAsOutput, path, result.sameAs);
        return;
    case FileWriteProblem::NoName:
    case FileWriteProblem::IsFolder:
    case FileWriteProblem::NotCreated:
        messages.ShowMessageByCode(CreateFileErrorCode(path, result.osError), path, failureDetail(path, result, messages));
        return;
    case FileWriteProblem::NotWritten:
        messages.ShowMessageByCode(WriteFileErrorCode(result.osError), path, failureDetail(path, result, messages, true));
        return;
    case FileWriteProblem::NotCommitted:
        messages.ShowMessageByCode(WriteFileErrorCode(result.osError), path, failureDetail(path, result, messages));
        return;
    }
}

} // namespace

bool SaveProfileFile(const Capsule &capsule, const QString &comment, const QString &path, MessageSink &messages,
                     const FilesInUse &others, const QString &deviceLine)
{
    if (ReportCommentNotKept(comment, messages))
        return false;
    const QByteArray content = FormatProfileFile(capsule, comment, deviceLine);
    qCDebug(lcFile) << "saving" << path << content.size() << "bytes";
    // The reader stops after kProfileMaxLines lines; a longer file would not come back whole.
    if (ProfileLineCount(content) > kProfileMaxLines) {
        messages.ShowMessageByCode(kMsgCommentTooLong, QString::number(ProfileCommentLinesThatFit(capsule)));
        return false;
    }
    const FileWriteResult result = WriteWholeFile(path, content, others);
    reportNotSaved(path, result, messages);
    return result.ok();
}

} // namespace kw
