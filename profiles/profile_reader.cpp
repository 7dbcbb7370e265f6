#include "profile_file.h"

#include "ansi_text.h"
#include "capsule.h"
#include "value_helpers.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kw {

namespace {


QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

/// Whether a well-formed decimal number ("-12.5e3") is 1 or more in magnitude.
bool exceedsOne(const QByteArray &number)
{
    const qsizetype e = number.indexOf('e');
    const QByteArray mantissa = e < 0 ? number : number.left(e);
    long long exponent = 0;
    if (e >= 0) {
        // Saturates instead of overflowing; far beyond any double either way.
        for (qsizetype i = e + 1; i < number.size(); ++i) {
            if (number[i] >= '0' && number[i] <= '9')
                exponent = std::min(exponent * 10 + (number[i] - '0'), 1LL << 40);
        }
        if (number.indexOf('-', e) > e)
            exponent = -exponent;
    }
    const qsizetype point = mantissa.indexOf('.');
    const QByteArray whole = point < 0 ? mantissa : mantissa.left(point);
    const QByteArray fraction = point < 0 ? QByteArray() : mantissa.mid(point + 1);
    // Decimal magnitude of the first non-zero digit: 0 for 1..9, -1 for 0.1..0.9, ...
    long long magnitude = 0;
    qsizetype significant = 0;
    for (char c : whole) {
        if (c >= '1' && c <= '9' && significant == 0)
            significant = 1;
        else if (c >= '0' && c <= '9' && significant > 0)
            ++significant;
    }
    if (significant > 0) {
        magnitude = significant - 1;
    } else {
        const qsizetype firstNonZero = std::find_if(fraction.begin(), fraction.end(), [](char c) { return c != '0'; }) - fraction.begin();
        magnitude = -(firstNonZero + 1);
    }
    return magnitude + exponent >= 0;
}

/// The number at the start of text: leading blanks, sign, digits, "." and an exponent; 0 without one.
double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    QByteArray number;
    auto isDigit = [&](qsizetype at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number += char(text[i++].unicode());
    bool anyDigit = false;
    for (; isDigit(i); ++i, anyDigit = true)
        number += char(text[i].unicode());
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        for (++i; isDigit(i); ++i, anyDigit = true)
            number += char(text[i].unicode());
    }
    if (!anyDigit)
        return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        QByteArray exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        if (isDigit(j)) {
            for (; isDigit(j); ++j)
                exponent += char(text[j].unicode());
            number += exponent;
        }
    }
    // toDouble ignores the regional settings. The text is a well-formed number here, so it fails only
    // out of range, and then says 0 both for a number too small (which is 0) and one too large.
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    return exceedsOne(number) ? (number.startsWith('-') ? -HUGE_VAL : HUGE_VAL) : 0.0;
}

class ProfileReader
{
public:
    ProfileReader(Capsule &capsule, QString &comment) : m_capsule(capsule), m_comment(comment) {}

    /// Handles one line; false ends the reading at this line.
    bool readLine(QStringView line)
    {
        if (line.isEmpty())
            return true;
        if (trimBlanks(line).startsWith(QLatin1Char('[')))
            return readHeader(line);
        if (m_inComment) {
            m_comment += line;
            m_comment += QStringLiteral("\r\n");
            return true;
        }
        return readValue(line);
    }

    std::int16_t state() const { return m_state; }

private:
    bool readHeader(QStringView line)
    {
        const QList<QStringView> pieces = line.split(QLatin1Char(' '));
        const QStringView word = trimBlanks(pieces[0]);
        auto is = [&word](const char *header) { return word.compare(QLatin1String(header), Qt::CaseInsensitive) == 0; };
        if (is("[Abschnitt")) {
            if (pieces.size() < 2)
                return false;
            const std::optional<std::int32_t> section = ToInt32Nearest(leadingNumber(trimBlanks(pieces[1])));
            if (!section)
                return false;
            m_section = *section;
        } else if (is("[Omvik") && m_state == kProfileNoMakerHeader) {
            m_state = kProfileNoGeneralSection;
        } else if (is("[Allgemeine") && m_state == kProfileNoGeneralSection) {
            m_state = kProfileRecognised;
        } else if (is("[Start") && m_state == kProfileRecognised) {
            m_inComment = true;
        } else if (is("[Ende") && m_inComment) {
            m_inComment = false;
        }
        return true;
    }

    bool readValue(QStringView line)
    {
        const QList<QStringView> pieces = line.split(QLatin1Char('='));
        const QStringView key = pieces[0];
        int firstId = 0;
        int lastId = kLastGeneralId;
        if (m_section != 0) {
            if (m_section < 1 || m_section > kSectionCount)
                return true;
            firstId = SectionBaseId(m_section);
            lastId = firstId + 49;
        }
        for (int i = 0; i < Capsule::kRowCount; ++i) {
            const PropertyRecord &row = m_capsule.row(i);
            if (row.hi == 255 && row.lo == 255)
                break;
            const int id = MakeParID(row.hi, row.lo);
            if (id < firstId || id > lastId || row.key != key)
                continue;
            // A known key without "=" or with a number that does not fit ends the reading.
            if (pieces.size() < 2)
                return false;
            const std::optional<std::int32_t> raw = ToInt32Nearest(leadingNumber(pieces[1]) * row.scale);
            if (!raw)
                return false;
            m_capsule.PutDataToCapsule(row.hi, row.lo, *raw);
        }
        return true;
    }

    Capsule &m_capsule;
    QString &m_comment;
    std::int16_t m_state = kProfileNoMakerHeader;
    bool m_inComment = false;
    std::int32_t m_section = 0;
};

} // namespace

std::int16_t ReadProfileText(Capsule &capsule, QString &comment, QByteArrayView content)
{
    ProfileReader reader(capsule, comment);
    qsizetype start = 0;
    for (int lineCount = 0; lineCount < kProfileMaxLines && start < content.size(); ++lineCount) {
        qsizetype end = content.indexOf('\n', start);
        const qsizetype next = end < 0 ? content.size() : end + 1;
        if (end < 0)
            end = content.size();
        QByteArrayView bytes = content.sliced(start, end - start);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        start = next;
        if (!reader.readLine(FromWindows1252(bytes)))
            break;
    }
    return reader.state();
}

std::int16_t LoadProfileFile(Capsule &capsule, QString &comment, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kProfileNoMakerHeader;
    // Only the first lines count; read no more of a large file than they can span.
    QByteArray content;
    for (int lines = 0; lines < kProfileMaxLines && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        content += line;
    }
    return ReadProfileText(capsule, comment, content);
}

} // namespace kw
