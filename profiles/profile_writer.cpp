#include "profile_file.h"

#include "ansi_text.h"
#include "capsule.h"
#include "file_errors.h"
#include "messages.h"
#include "value_helpers.h"

#include <QSaveFile>

#include <cerrno>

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

QString formatValue(const Capsule &capsule, std::uint8_t hi, std::uint8_t lo)
{
    const int id = MakeParID(hi, lo);
    // Adding 0.0 turns the -0 of a zero raw value over a negative scale into 0.
    const double shown = double(capsule.GetDataFromCapsule(hi, lo)) / capsule.GetScaleOfPar(hi, lo) + 0.0;
    if (isDigitCodeRow(id))
        return QStringLiteral("%1").arg(qlonglong(RoundHalfEven(shown)), 3, 10, QLatin1Char('0'));
    // The file always carries ASCII digits, "-" and "." whatever the machine's regional settings,
    // so the number is formatted without a locale.
    return QString::number(shown, 'g', 15);
}

class LineWriter
{
public:
    void line(const QString &text = {}) { m_text += text + kLineEnd; }
    void raw(const QString &text) { m_text += text; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

class CapsuleWalk
{
public:
    explicit CapsuleWalk(const Capsule &capsule) : m_capsule(capsule)
    {
        m_more = m_capsule.GetNextPar(0, 0, m_hi, m_lo);
    }
    bool atOrBelow(int lastId) const { return m_more && MakeParID(m_hi, m_lo) <= lastId; }
    int id() const { return MakeParID(m_hi, m_lo); }
    std::uint8_t hi() const { return m_hi; }
    std::uint8_t lo() const { return m_lo; }
    void next() { m_more = m_capsule.GetNextPar(m_hi, m_lo, m_hi, m_lo); }

private:
    const Capsule &m_capsule;
    std::uint8_t m_hi = 0;
    std::uint8_t m_lo = 0;
    bool m_more = false;
};

constexpr int kLastIdentityId = 19;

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

    auto valueLine = [&](const CapsuleWalk &walk) {
        out.line(capsule.GetTextOfProperty(walk.hi(), walk.lo()) + QLatin1Char('=')
                 + formatValue(capsule, walk.hi(), walk.lo()));
    };

    CapsuleWalk walk(capsule);
    for (; walk.atOrBelow(kLastGeneralId); walk.next()) {
        if (walk.id() > kLastIdentityId && !capsule.GetTextOfProperty(walk.hi(), walk.lo()).isEmpty())
            valueLine(walk);
    }
    for (int n = 1; n <= kSectionCount; ++n) {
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

bool SaveProfileFile(const Capsule &capsule, const QString &comment, const QString &path, MessageSink &messages)
{
    const QByteArray content = FormatProfileFile(capsule, comment);

    // Written beside the target and renamed over it only when complete, so a failed save keeps the
    // previous file.
    QSaveFile file(path);
    errno = 0;
    // Unbuffered, so that write() reports what reached the file: a buffered write always "succeeds"
    // and commit() does not notice a flush that stopped part-way.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int osError = errno;
        messages.ShowMessageByCode(CreateFileErrorCode(path, osError), path, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    errno = 0;
    // A write that stops part-way still reports a count; anything short of the whole file is a failure.
    if (file.write(content) != content.size()) {
        const int osError = errno;
        // A short write sets no error of Qt's own; the system's reason is the useful one.
        const QString detail = path + QStringLiteral(": ") + (osError != 0 ? qt_error_string(osError) : file.errorString());
        file.cancelWriting();
        messages.ShowMessageByCode(WriteFileErrorCode(osError), path, detail);
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        const int osError = errno;
        messages.ShowMessageByCode(WriteFileErrorCode(osError), path, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace kw
