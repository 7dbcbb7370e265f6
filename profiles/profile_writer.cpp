#include "profile_file.h"

#include "ansi_text.h"
#include "capsule.h"
#include "file_errors.h"
#include "messages.h"
#include "value_helpers.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Rows whose values are decimal digit codes, written zero-filled to three digits.
bool isDigitCodeRow(int id)
{
    if (id == kParTempSensors)
        return true;
    if (id < SectionBaseId(1))
        return false;
    const int offset = (id - SectionBaseId(1)) % 50;
    return offset == kSecCurrentLed || offset == kSecVoltageLed;
}

/// Appends the value of row as the file shows it. Whole numbers and digit codes, nearly every value of
/// a profile, are written without the general number format: for a whole number below 10^15 both give
/// the same digits.
void appendValue(QString &text, const PropertyRecord &row)
{
    const int id = MakeParID(row.hi, row.lo);
    // As GetDataFromCapsule gives it. Adding 0.0 turns the -0 of a zero raw value over a negative scale
    // into 0.
    const double shown = double(LimitVal<std::int32_t>(row.value, 0, 65535)) / row.scale + 0.0;
    const bool digitCode = isDigitCodeRow(id);
    const double whole = digitCode ? RoundHalfEven(shown) : shown;
    if (std::abs(whole) < 1e15 && std::trunc(whole) == whole) {
        char digits[24];
        const int width = digitCode ? 3 : 1;
        const int length = std::snprintf(digits, sizeof digits, "%0*lld", width, static_cast<long long>(whole));
        text += QLatin1StringView(digits, length);
        return;
    }
    // The file always carries ASCII digits, "-" and "." whatever the machine's regional settings,
    // so the number is formatted without a locale.
    text += QString::number(shown, 'g', 15);
}

class LineWriter
{
public:
    LineWriter() { m_text.reserve(8192); } // a profile without comment is about 4,600 characters
    void line(QStringView text = {})
    {
        m_text += text;
        m_text += kLineEnd;
    }
    void valueLine(const PropertyRecord &row)
    {
        m_text += row.key;
        m_text += QLatin1Char('=');
        appendValue(m_text, row);
        m_text += kLineEnd;
    }
    void raw(const QString &text) { m_text += text; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

/// The walk of GetNextPar from Par_Root, by storage index: the rows follow each other in identifier
/// order, so the walk needs no search for each row.
class CapsuleWalk
{
public:
    explicit CapsuleWalk(const Capsule &capsule) : m_capsule(capsule) {}
    bool atOrBelow(int lastId) const { return more() && id() <= lastId; }
    int id() const { return MakeParID(row().hi, row().lo); }
    const PropertyRecord &row() const { return m_capsule.row(m_index); }
    void next() { ++m_index; }

private:
    bool more() const
    {
        if (m_index >= Capsule::kRowCount)
            return false;
        const PropertyRecord &r = row();
        return !(r.hi == 255 && r.lo == 255) && !(r.hi == 0 && r.lo == 0);
    }

    const Capsule &m_capsule;
    int m_index = 1; ///< the row after Par_Root
};

constexpr int kSections = 7;
constexpr int kLastIdentityId = 19;
constexpr int kLastGeneralId = 99;

} // namespace

QByteArray FormatProfileFile(const Capsule &capsule, const QString &comment)
{
    LineWriter out;
    out.line(QStringLiteral("[Omvik Vovoviduzo]"));
    const int typeNumber = 510 + LoByte(capsule.GetDataFromCapsule(0, kParTypeLastDigit));
    out.line(typeNumber <= 536 ? QStringLiteral("ZLT %1").arg(typeNumber) : QStringLiteral("ZLT 5xx"));
    out.line();
    out.line();
    out.line(QStringLiteral("[Allgemeine Einstellungen]"));

    auto valueLine = [&](const CapsuleWalk &walk) { out.valueLine(walk.row()); };

    CapsuleWalk walk(capsule);
    for (; walk.atOrBelow(kLastGeneralId); walk.next()) {
        if (walk.id() > kLastIdentityId && !walk.row().key.isEmpty())
            valueLine(walk);
    }
    for (int n = 1; n <= kSections; ++n) {
        out.line();
        out.line();
        out.line(QStringLiteral("[Abschnitt %1]").arg(n));
        for (; walk.atOrBelow(SectionBaseId(n) + 49); walk.next()) {
            if (walk.id() >= SectionBaseId(n))
                valueLine(walk);
        }
    }

    if (!comment.isEmpty()) {
        out.line();
        out.line();
        out.line(QStringLiteral("[Start Kommentar]"));
        out.raw(comment);
        out.line();
        out.line(QStringLiteral("[Ende Kommentar]"));
    }
    return ToWindows1252(out.text());
}

int ProfileCommentLinesThatFit(const Capsule &capsule)
{
    // The comment block adds two empty lines, its two headers and the line end after the comment; a
    // comment of n lines therefore takes n + 4 lines.
    return kProfileMaxLines - ProfileLineCount(FormatProfileFile(capsule, QString())) - 4;
}

namespace {

#ifdef Q_OS_UNIX
/// Mode, owner and group of the file at path (behind a link), when there is one.
std::optional<struct stat> existingFileStatus(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

/// Gives the new file the owner, group and mode of the file it replaces. A user who may not give a
/// file away still keeps the group where that is one of theirs.
void takeOverStatus(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}
#endif

} // namespace

bool SaveProfileFile(const Capsule &capsule, const QString &comment, const QString &path, MessageSink &messages)
{
    const QByteArray content = FormatProfileFile(capsule, comment);
    // The reader stops after kProfileMaxLines lines; a longer file would not come back whole.
    if (ProfileLineCount(content) > kProfileMaxLines) {
        messages.ShowMessageByCode(kMsgCommentTooLong, QString::number(ProfileCommentLinesThatFit(capsule)));
        return false;
    }
    // Only a regular file is replaced: a device node or a fifo would otherwise be swapped for a file.
    const QFileInfo target(path);
    if (!path.isEmpty() && target.exists() && !target.isFile() && !target.isDir()) {
        messages.ShowMessageByCode(kMsgNotARegularFile, path);
        return false;
    }
#ifdef Q_OS_UNIX
    const std::optional<struct stat> old = existingFileStatus(path);
#endif

    // Written beside the target and renamed over it only when complete, so a failed save keeps the
    // previous file.
    QSaveFile file(path);
    errno = 0;
    // Unbuffered, so that write() reports what reached the file: a buffered write always "succeeds"
    // and commit() does not notice a flush that stopped part-way.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int osError = errno;
        messages.ShowMessageByCode(CreateFileErrorCode(path, osError), QString(),
                                   path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    errno = 0;
    // A write that stops part-way still reports a count; anything short of the whole file is a failure.
    if (file.write(content) != content.size()) {
        const int osError = errno;
        // A short write sets no error of Qt's own; the system's reason is the useful one.
        const QString detail = path + QStringLiteral(": ") + (osError != 0 ? qt_error_string(osError) : file.errorString());
        file.cancelWriting();
        messages.ShowMessageByCode(WriteFileErrorCode(osError), QString(), detail);
        return false;
    }
#ifdef Q_OS_UNIX
    if (old)
        takeOverStatus(file.handle(), *old);
#endif
    errno = 0;
    if (!file.commit()) {
        const int osError = errno;
        messages.ShowMessageByCode(WriteFileErrorCode(osError), QString(), path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace kw
