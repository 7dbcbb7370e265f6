#include "profile_file.h"

#include "log_categories.h"

#include "ansi_text.h"
#include "capsule.h"
#include "property_values.h"
#include "value_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QList>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kw {

namespace {


QStringView trimBlanks(QStringView text)
{
    const char16_t *chars = text.utf16();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && chars[begin] == u' ')
        ++begin;
    while (end > begin && chars[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

/// The first character after leading blanks, 0 when there is none.
char16_t firstNonBlank(QStringView text)
{
    const char16_t *chars = text.utf16();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        if (chars[i] != u' ')
            return chars[i];
    }
    return 0;
}

/// Whether a well-formed decimal number ("-12.5e3") is 1 or more in magnitude.
bool exceedsOne(QByteArrayView number)
{
    const qsizetype e = number.indexOf('e');
    const QByteArrayView mantissa = e < 0 ? number : number.first(e);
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
    const QByteArrayView whole = point < 0 ? mantissa : mantissa.first(point);
    const QByteArrayView fraction = point < 0 ? QByteArrayView() : mantissa.sliced(point + 1);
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

/// Where the number at the start of a text lies: after leading blanks, sign, digits and "."; an
/// exponent only when digits follow its "e".
struct NumberExtent
{
    qsizetype begin = 0;       ///< the sign or first digit
    qsizetype mantissaEnd = 0; ///< after the last digit or "." before any exponent
    qsizetype end = 0;         ///< after the exponent, if any
    bool found = false;        ///< at least one digit
};

NumberExtent scanNumber(QStringView text)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    auto isDigit = [&](qsizetype at) { return at < size && chars[at] >= u'0' && chars[at] <= u'9'; };
    NumberExtent extent;
    qsizetype i = 0;
    while (i < size && (chars[i] == u' ' || chars[i] == u'\t'))
        ++i;
    extent.begin = i;
    if (i < size && (chars[i] == u'+' || chars[i] == u'-'))
        ++i;
    for (; isDigit(i); ++i)
        extent.found = true;
    if (i < size && chars[i] == u'.') {
        for (++i; isDigit(i); ++i)
            extent.found = true;
    }
    extent.mantissaEnd = extent.end = i;
    if (i < size && (chars[i] == u'e' || chars[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < size && (chars[j] == u'+' || chars[j] == u'-'))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            extent.end = j;
        }
    }
    return extent;
}

/// Most values are whole numbers of a few digits, which are exact as they are summed up.
std::optional<double> wholeNumber(QStringView text, const NumberExtent &extent)
{
    const char16_t *chars = text.utf16();
    const qsizetype sign = chars[extent.begin] == u'+' || chars[extent.begin] == u'-' ? 1 : 0;
    if (extent.end != extent.mantissaEnd || extent.end - extent.begin - sign > 15)
        return std::nullopt;
    double sum = 0;
    for (qsizetype k = extent.begin + sign; k < extent.end; ++k) {
        if (chars[k] == u'.')
            return std::nullopt;
        sum = sum * 10 + (chars[k] - u'0');
    }
    return chars[extent.begin] == u'-' ? -sum : sum;
}

/// The number at the start of text: leading blanks, sign, digits, "." and an exponent; 0 without one.
double leadingNumber(QStringView text)
{
    const NumberExtent extent = scanNumber(text);
    if (!extent.found)
        return 0.0;
    if (const std::optional<double> whole = wholeNumber(text, extent))
        return *whole;
    // The number is ASCII; a usual one is converted on the stack, as this runs for every value line.
    const QStringView digits = text.sliced(extent.begin, extent.end - extent.begin);
    char small[64];
    QByteArray large;
    char *bytes = small;
    if (digits.size() > qsizetype(sizeof small)) {
        large.resize(digits.size());
        bytes = large.data();
    }
    for (qsizetype k = 0; k < digits.size(); ++k)
        bytes[k] = digits[k] == u'E' ? 'e' : char(digits[k].unicode());
    const QByteArrayView number(bytes, digits.size());
    // toDouble ignores the regional settings. The text is a well-formed number here, so it fails only
    // out of range, and then says 0 both for a number too small (which is 0) and one too large.
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    return exceedsOne(number) ? (number.startsWith('-') ? -HUGE_VAL : HUGE_VAL) : 0.0;
}

/// Where each key name is: the storage index of its row in the general part (identifiers 0 to 99)
/// and in each section, -1 where it has none. Every capsule has the same rows in the same places, and
/// a key names at most one row in each part, so the index is built once and a value line finds its row
/// without comparing its key with every row's.
class KeyIndex
{
public:
    static constexpr int kParts = kSectionCount + 1; ///< 0 the general part, n section n

    KeyIndex()
    {
        const Capsule layout;
        for (int i = 0; i < Capsule::kRowCount; ++i) {
            const PropertyRecord &row = layout.row(i);
            if (row.hi == 255 && row.lo == 255)
                break;
            const int id = MakeParID(row.hi, row.lo);
            const int part = SectionOfId(id);
            if (part >= kParts)
                continue;
            auto at = std::find_if(m_keys.begin(), m_keys.end(), [&row](const Entry &e) { return e.key == row.key; });
            if (at == m_keys.end()) {
                at = m_keys.insert(at, Entry{qHash(QStringView(row.key)), row.key, {}});
                at->rows.fill(-1);
            }
            Q_ASSERT(at->rows[part] < 0);
            at->rows[part] = i;
        }
        // Open addressing: a key's slot is its hash, or the next free one after it.
        m_slots.fill(-1);
        for (int e = 0; e < int(m_keys.size()); ++e) {
            std::size_t slot = m_keys[e].hash % kSlots;
            while (m_slots[slot] >= 0)
                slot = (slot + 1) % kSlots;
            m_slots[slot] = e;
        }
    }

    /// The row of key in part, -1 when there is none.
    int rowOf(QStringView key, int part) const
    {
        const std::size_t hash = qHash(key);
        for (std::size_t slot = hash % kSlots; m_slots[slot] >= 0; slot = (slot + 1) % kSlots) {
            const Entry &entry = m_keys[m_slots[slot]];
            if (entry.hash == hash && entry.key == key)
                return entry.rows[part];
        }
        return -1;
    }

private:
    static constexpr std::size_t kSlots = 256; ///< far more than the 46 key names, so probes stay short

    struct Entry
    {
        std::size_t hash; ///< of the key, with no seed: the same in every run
        QString key;
        std::array<int, kParts> rows;
    };

    std::vector<Entry> m_keys;
    std::array<int, kSlots> m_slots; ///< index into m_keys, -1 for a free slot
};

int RowOf(QStringView key, int part)
{
    static const KeyIndex index;
    return index.rowOf(key, part);
}

/// The first word of a header line, up to its first blank.
QStringView HeaderWord(QStringView line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return trimBlanks(blank < 0 ? line : line.first(blank));
}

/// A line that starts like a header but names none the file may hold.
bool IsUnknownHeader(QStringView line)
{
    if (firstNonBlank(line) != u'[')
        return false;
    const QStringView word = HeaderWord(line);
    for (const char *known : {"[Abschnitt", "[Omvik", "[Allgemeine", "[Start", "[Ende"}) {
        if (word.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

/// What one line did to the reading.
enum class LineOutcome { Taken, Ignored, Stop };

class ProfileReader
{
public:
    ProfileReader(Capsule &capsule, QString &comment) : m_capsule(capsule), m_comment(comment) {}

    /// Handles one line; Stop ends the reading at this line, for the reason in stopReason().
    LineOutcome readLine(QStringView line)
    {
        m_lastWasValue = false;
        if (line.isEmpty())
            return LineOutcome::Taken;
        if (firstNonBlank(line) == u'[')
            return readHeader(line);
        if (m_inComment) {
            m_comment += line;
            m_comment += QStringLiteral("\r\n");
            return LineOutcome::Taken;
        }
        // The device line ("ZLT 519") below the maker header says which charger wrote the file; nothing
        // reads it, but it is no stray line either.
        if (m_state == kProfileNoGeneralSection && line.startsWith(QLatin1String("ZLT "))) {
            m_deviceLine = line.toString();
            return LineOutcome::Taken;
        }
        return readValue(line);
    }

    std::int16_t state() const { return m_state; }
    bool inComment() const { return m_inComment; }
    ProfileReadStop stopReason() const { return m_stopReason; }

private:
    LineOutcome stop(ProfileReadStop reason)
    {
        m_stopReason = reason;
        return LineOutcome::Stop;
    }

    LineOutcome readHeader(QStringView line)
    {
        // The pieces of the line split at every blank: the first and, if there is one, the second.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QStringView word = HeaderWord(line);
        auto is = [&word](const char *header) { return word.compare(QLatin1String(header), Qt::CaseInsensitive) == 0; };
        if (is("[Abschnitt")) {
            if (blank < 0)
                return stop(ProfileReadStop::SectionWithoutNumber);
            const std::optional<std::int32_t> section = ToInt32Nearest(leadingNumber(trimBlanks(pieceAfter(line, blank, u' '))));
            if (!section)
                return stop(ProfileReadStop::NumberTooLarge);
            m_section = *section;
        } else if (is("[Omvik") && m_state == kProfileNoMakerHeader) {
            m_state = kProfileNoGeneralSection;
        } else if (is("[Allgemeine") && m_state == kProfileNoGeneralSection) {
            m_state = kProfileRecognised;
        } else if (is("[Start") && m_state == kProfileRecognised) {
            m_inComment = true;
        } else if (is("[Ende") && m_inComment) {
            m_inComment = false;
        } else {
            return LineOutcome::Ignored;
        }
        return LineOutcome::Taken;
    }

    LineOutcome readValue(QStringView line)
    {
        // The key is the first piece of the line split at every "=", unchanged; the value the second.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QStringView key = equals < 0 ? line : line.first(equals);
        // Section numbers outside 1 to 7 match no row.
        if (m_section < 0 || m_section > kSectionCount)
            return LineOutcome::Ignored;
        const int index = RowOf(key, m_section);
        if (index < 0)
            return LineOutcome::Ignored;
        const PropertyRecord &row = m_capsule.row(index);
        // A known key without "=" or with a number that does not fit ends the reading.
        if (equals < 0)
            return stop(ProfileReadStop::KeyWithoutEquals);
        const std::optional<std::int32_t> raw = RawFromShown(leadingNumber(pieceAfter(line, equals, u'=')), row.scale);
        if (!raw)
            return stop(ProfileReadStop::NumberTooLarge);
        m_capsule.PutDataToRow(index, *raw);
        m_rowsRead[std::size_t(index)] = true;
        m_lastWasValue = true;
        return LineOutcome::Taken;
    }

public:
    /// Which storage rows took a value from the file.
    const std::vector<bool> &rowsRead() const { return m_rowsRead; }
    /// The last line handled was a value taken into a row.
    bool lastWasValue() const { return m_lastWasValue; }
    /// The device line below the maker header, as read; empty when there was none.
    const QString &deviceLine() const { return m_deviceLine; }
    /// The part (0: general settings, 1..7: a section) a value line would land in now.
    std::int32_t part() const { return m_section; }

private:

    /// The piece after the separator at position at, up to the next separator.
    static QStringView pieceAfter(QStringView line, qsizetype at, char16_t separator)
    {
        const QStringView rest = line.sliced(at + 1);
        const qsizetype next = rest.indexOf(QChar(separator));
        return next < 0 ? rest : rest.first(next);
    }

    Capsule &m_capsule;
    QString &m_comment;
    std::int16_t m_state = kProfileNoMakerHeader;
    bool m_inComment = false;
    std::int32_t m_section = 0;
    ProfileReadStop m_stopReason = ProfileReadStop::None;
    std::vector<bool> m_rowsRead = std::vector<bool>(Capsule::kRowCount, false);
    bool m_lastWasValue = false;
    QString m_deviceLine;
};

/// A passed-over line that names a setting of part in another spelling, or nothing.
std::optional<PassedOverSetting> passedOverSetting(QStringView line, int number, std::int32_t part)
{
    if (part < 0 || part > kSectionCount)
        return std::nullopt;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    const QStringView written = line.first(equals);
    const QStringView key = trimBlanks(written);
    if (key.isEmpty())
        return std::nullopt;
    PassedOverSetting found{number, line.toString(), PassedOverReason::BlankBeforeEquals, {}};
    if (const int index = RowOf(key, part); index >= 0) {
        found.reason = firstNonBlank(written) != written.front() ? PassedOverReason::LeadingBlank : PassedOverReason::BlankBeforeEquals;
        found.key = key.toString();
        return found;
    }
    // The same letters in another case: the reader takes none of them.
    static const Capsule rows;
    for (int index = 0; index < Capsule::kRowCount; ++index) {
        const QString &name = rows.row(index).key;
        if (!name.isEmpty() && key.compare(name, Qt::CaseInsensitive) == 0 && RowOf(name, part) >= 0) {
            found.reason = firstNonBlank(written) != written.front() ? PassedOverReason::LeadingBlank : PassedOverReason::LetterCase;
            found.key = name;
            return found;
        }
    }
    return std::nullopt;
}

/// Which of the writable rows the file gave a value, and which parts got none.
void countWritableRows(const Capsule &capsule, const std::vector<bool> &rowsRead, ProfileReadReport &report)
{
    std::array<int, kSectionCount + 1> read{};
    std::array<int, kSectionCount + 1> rows{};
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (capsule.GetNextPar(hi, lo, hi, lo)) {
        if (!IsWritableRow(capsule, MakeParID(hi, lo)))
            continue;
        const int part = SectionOfId(hi * 256 + lo);
        const int index = capsule.FindParIndex(hi, lo);
        if (part < 0 || part > kSectionCount || index < 0)
            continue;
        ++rows[std::size_t(part)];
        ++report.writableRows;
        if (rowsRead[std::size_t(index)]) {
            ++read[std::size_t(part)];
            ++report.writableRowsRead;
        }
    }
    for (int part = 0; part <= kSectionCount; ++part) {
        if (read[std::size_t(part)] > 0)
            report.lastPartRead = part;
        else if (rows[std::size_t(part)] > 0)
            report.partsWithoutValues << part;
    }
}

/// The lines of file text, each up to its line end (LF, CR LF or a lone CR). Lines of a profile are
/// short: a plain walk to the next CR or LF costs less than two searches for them.
class LineSplitter
{
public:
    explicit LineSplitter(QByteArrayView content, qsizetype start = 0) : m_content(content), m_start(start) {}

    bool atEnd() const { return m_start >= m_content.size(); }
    /// Where the next line begins.
    qsizetype position() const { return m_start; }

    /// The next line, without its line end.
    QByteArrayView next()
    {
        const char *data = m_content.data();
        const qsizetype size = m_content.size();
        qsizetype end = m_start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArrayView line(data + m_start, end - m_start);
        m_start = end + (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
        return line;
    }

private:
    QByteArrayView m_content;
    qsizetype m_start;
};

bool IsUtf16(QByteArrayView content)
{
    if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF"))
        return true;
    // Without a byte-order mark: ASCII text as UTF-16 has a zero byte beside every character.
    return content.size() >= 4 && ((content[0] != 0 && content[1] == 0 && content[2] != 0 && content[3] == 0)
                                   || (content[0] == 0 && content[1] != 0 && content[2] == 0 && content[3] != 0));
}

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

/// Decodes the lines of a profile file's text. A text editor may save the file as UTF-8 with a
/// byte-order mark; the mark alone says so, since Windows-1252 text never starts with these three
/// characters in a profile file. Windows-1252 is Latin-1 except for the bytes 0x80..0x9F: only lines
/// that hold one of them need the code page's own decoding. UTF-8 is decoded line by line, so that a
/// broken sequence stays within its line.
class LineDecoder
{
public:
    explicit LineDecoder(QByteArrayView content)
        : m_content(content), m_utf8(content.startsWith(kUtf8ByteOrderMark)),
          m_firstHighControl(m_utf8 ? -1 : std::find_if(content.begin(), content.end(), isHighControl) - content.begin())
    {
    }

    bool utf8() const { return m_utf8; }

    /// Decodes the line of bytes that begins at start into line, the same buffer for every line.
    void decode(qsizetype start, QByteArrayView bytes, QString &line) const
    {
        if (m_utf8) {
            line = QString::fromUtf8(bytes);
        } else if (m_firstHighControl >= 0 && m_firstHighControl < m_content.size() && start + bytes.size() > m_firstHighControl
                   && std::any_of(bytes.begin(), bytes.end(), isHighControl)) {
            line = FromWindows1252(bytes);
        } else {
            line = QLatin1StringView(bytes);
        }
    }

private:
    static bool isHighControl(char c) { return static_cast<unsigned char>(c) - 0x80u < 0x20u; }

    QByteArrayView m_content;
    bool m_utf8;
    /// Where the first of the bytes 0x80..0x9F is: lines before it need no look, and text without one
    /// none at all.
    qsizetype m_firstHighControl;
};

/// Notes a line the reader passed over in the report: as an unknown header, or, outside the comment,
/// as a setting in another spelling.
void noteIgnoredLine(ProfileReadReport &found, const QString &line, int number, const ProfileReader &reader)
{
    found.ignoredLines.append({number, line});
    if (IsUnknownHeader(line))
        found.unknownHeaders.append({number, line});
    else if (!reader.inComment())
        if (std::optional<PassedOverSetting> setting = passedOverSetting(line, number, reader.part()))
            found.passedOverSettings.append(std::move(*setting));
}

/// Past the last line that is read: the reading counts as stopped there when any text follows, not
/// when only empty lines do.
void noteTextBeyondLastLine(ProfileReadReport &found, LineSplitter &lines)
{
    while (!lines.atEnd()) {
        if (!lines.next().isEmpty()) {
            found.stoppedAtLine = kProfileMaxLines + 1;
            found.stopReason = ProfileReadStop::TooManyLines;
            break;
        }
    }
}

} // namespace

int ProfileReadStopTextId(ProfileReadStop reason)
{
    switch (reason) {
    case ProfileReadStop::None:
        break;
    case ProfileReadStop::KeyWithoutEquals:
        return 4203;
    case ProfileReadStop::NumberTooLarge:
        return 4202;
    case ProfileReadStop::SectionWithoutNumber:
        return 4204;
    case ProfileReadStop::TooManyLines:
        return 4205;
    }
    return 0;
}

int ProfileLineCount(QByteArrayView text)
{
    // Every LF ends a line, and every CR that no LF follows; a last line without line end counts too.
    qsizetype lineEnds = std::count(text.begin(), text.end(), '\n');
    const char *data = text.data();
    const char *end = data + text.size();
    for (const char *cr = data; (cr = static_cast<const char *>(std::memchr(cr, '\r', size_t(end - cr)))); ++cr) {
        if (cr + 1 == end || cr[1] != '\n')
            ++lineEnds;
    }
    const bool openLast = !text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r');
    return int(lineEnds + (openLast ? 1 : 0));
}

std::int16_t ReadProfileText(Capsule &capsule, QString &comment, QByteArrayView content, ProfileReadReport *report)
{
    ProfileReadReport found;
    ProfileReader reader(capsule, comment);
    const LineDecoder decoder(content);
    QString line;
    LineSplitter lines(content, decoder.utf8() ? qsizetype(sizeof kUtf8ByteOrderMark - 1) : 0);
    int lineNumber = 0;
    for (; lineNumber < kProfileMaxLines && !lines.atEnd(); ++lineNumber) {
        const qsizetype start = lines.position();
        decoder.decode(start, lines.next(), line);
        const LineOutcome outcome = reader.readLine(line);
        if (outcome == LineOutcome::Stop) {
            found.stoppedAtLine = lineNumber + 1;
            found.stopReason = reader.stopReason();
            break;
        }
        if (outcome == LineOutcome::Ignored && report)
            noteIgnoredLine(found, line, lineNumber + 1, reader);
    }
    // Lines beyond the limit are not read; only text there is lost, empty lines at the end are not.
    if (!found.stopped() && lineNumber == kProfileMaxLines)
        noteTextBeyondLastLine(found, lines);
    found.recognition = reader.state();
    found.cutOff = !content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r');
    found.utf16 = IsUtf16(content);
    found.deviceLine = reader.deviceLine();
    if (report) {
        countWritableRows(capsule, reader.rowsRead(), found);
        // A value line without its line end may have lost digits: "Max_Lade_Strom=12" cut to "=1".
        if (found.cutOff && !found.stopped() && lines.atEnd() && reader.lastWasValue())
            found.cutValueLine = lineNumber;
    }
    if (report)
        *report = std::move(found);
    return reader.state();
}

namespace {

/// The characters of line that Windows-1252 lacks, each once, as "★ (U+2605)"; empty when it has all.
QString unencodableCharacters(QStringView line)
{
    QList<char32_t> seen;
    QStringList found;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype length = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView character = line.sliced(i, length);
        i += length;
        if (length == 1 && HasWindows1252Byte(character[0].unicode()))
            continue;
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        if (seen.contains(code))
            continue;
        seen.append(code);
        const QString hex = QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        // A lone surrogate cannot be shown; its number alone names it.
        const bool shown = length == 2 || !character[0].isSurrogate();
        found.append((shown ? character.toString() + QStringLiteral(" (U+") : QStringLiteral("(U+")) + hex + u')');
    }
    return found.join(QStringLiteral(", "));
}

bool allWindows1252(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return HasWindows1252Byte(c.unicode()); });
}

} // namespace

QString CommentAsEncodable(const QString &comment)
{
    return FromWindows1252(ToWindows1252(comment));
}

namespace {

/// The lines of a comment, each up to CR LF, LF or a lone CR, as the reader splits the file.
class CommentLines
{
public:
    explicit CommentLines(QStringView comment)
        : m_comment(comment), m_cr(comment.indexOf(u'\r')), m_lf(comment.indexOf(u'\n'))
    {
    }

    bool atEnd() const { return m_start >= m_comment.size(); }

    /// The next line, without its line end.
    QStringView next()
    {
        // Where the next CR and LF are, each searched for again only once passed: the searches never go back.
        if (m_cr >= 0 && m_cr < m_start)
            m_cr = m_comment.indexOf(u'\r', m_start);
        if (m_lf >= 0 && m_lf < m_start)
            m_lf = m_comment.indexOf(u'\n', m_start);
        const qsizetype end = m_cr < 0 ? (m_lf < 0 ? m_comment.size() : m_lf) : (m_lf < 0 ? m_cr : std::min(m_cr, m_lf));
        const QStringView line = m_comment.sliced(m_start, end - m_start);
        m_start = end == m_cr && m_lf == m_cr + 1 ? end + 2 : end + 1;
        return line;
    }

private:
    QStringView m_comment;
    qsizetype m_cr;
    qsizetype m_lf;
    qsizetype m_start = 0;
};

/// The reader placed where the writer puts the comment block: after the last section, inside
/// "[Start Kommentar]". Until a line starts with "[", every other line is kept as comment: the reader
/// joins in there.
class CommentReadBack
{
public:
    explicit CommentReadBack(Capsule &scratch) : m_reader(scratch, m_readBack) {}

    /// What the reader makes of a line that is not empty, as saved: nothing when it comes back as
    /// comment, else the finding.
    std::optional<CommentLineProblem> read(QStringView line, QStringView asSaved)
    {
        if (!m_placed) {
            if (firstNonBlank(line) != u'[')
                return std::nullopt;
            for (QStringView header : {u"[Omvik Vovoviduzo]", u"[Allgemeine Einstellungen]", u"[Abschnitt 7]", u"[Start Kommentar]"})
                m_reader.readLine(header);
            m_placed = true;
        }
        const bool wasInComment = m_reader.inComment();
        m_readBack.clear();
        const LineOutcome outcome = m_reader.readLine(asSaved);
        if (outcome == LineOutcome::Stop) {
            m_stopped = true;
            return CommentLineProblem::StopsReading;
        }
        if (!m_readBack.isEmpty())
            return std::nullopt;
        if (firstNonBlank(line) == u'[')
            return wasInComment && !m_reader.inComment() ? CommentLineProblem::EndsComment : CommentLineProblem::ReadAsHeader;
        if (outcome == LineOutcome::Taken) {
            m_applied = true;
            return CommentLineProblem::ReadAsValue;
        }
        return CommentLineProblem::LostAfterEnd;
    }

    /// A line stopped the reading: every line after it is lost.
    bool stopped() const { return m_stopped; }
    /// A line was read as a value into the capsule.
    bool applied() const { return m_applied; }

private:
    QString m_readBack;
    ProfileReader m_reader;
    bool m_placed = false;
    bool m_stopped = false;
    bool m_applied = false;
};

/// Runs the comment's lines through the reader itself, placed where the writer puts the comment block:
/// after the last section, inside "[Start Kommentar]"; what the reader does with each line tells. Lines
/// end at CR LF, LF or a lone CR, as the reader splits the file; the writer ends the comment with a
/// line end of its own, so one at the very end starts no further line. found(number, problem, line,
/// detail) hears of each finding, detail() giving its detail; it returns false to end the walk.
template <typename Found>
void walkCommentLines(QStringView comment, Found found)
{
    static const Capsule layout;
    static const int linesThatFit = ProfileCommentLinesThatFit(layout);
    // Only a value after an end of the comment changes the capsule; it is laid out afresh after that.
    thread_local Capsule scratch = layout;
    CommentReadBack readBack(scratch);
    const auto freshScratch = qScopeGuard([&readBack] {
        if (readBack.applied())
            scratch = layout;
    });
    QString replaced;
    int number = 0;
    for (CommentLines lines(comment); !lines.atEnd();) {
        const QStringView line = lines.next();
        ++number;
        auto report = [&](CommentLineProblem problem, auto detail) { return found(number, problem, line, detail); };
        const auto none = [] { return QString(); };
        if (number > linesThatFit) {
            report(CommentLineProblem::BeyondLastLine, none);
            return;
        }
        // The reader sees a character that the file cannot hold as the "?" written for it. That matters
        // for a line that comes back as comment; one that does not is named for that alone.
        QStringView asSaved = line;
        const bool unencodable = !allWindows1252(line);
        if (unencodable) {
            replaced = FromWindows1252(ToWindows1252(line));
            asSaved = replaced;
        }
        const auto kept = [&] { return !unencodable || report(CommentLineProblem::Unencodable, [line] { return unencodableCharacters(line); }); };
        if (line.isEmpty()) {
            if (!readBack.stopped() && !report(CommentLineProblem::Empty, none))
                return;
            continue;
        }
        if (readBack.stopped()) {
            if (!report(CommentLineProblem::LostAfterEnd, none))
                return;
            continue;
        }
        const std::optional<CommentLineProblem> problem = readBack.read(line, asSaved);
        bool goOn = true;
        if (!problem) {
            goOn = kept(); // back as comment
        } else if (*problem == CommentLineProblem::ReadAsValue) {
            goOn = report(*problem, [line] {
                const qsizetype equals = line.indexOf(u'=');
                return (equals < 0 ? line : line.first(equals)).toString();
            });
        } else {
            goOn = report(*problem, none);
        }
        if (!goOn)
            return;
    }
}

} // namespace

QList<CommentLineFinding> CommentLineFindings(const QString &comment)
{
    QList<CommentLineFinding> findings;
    walkCommentLines(comment, [&findings](int number, CommentLineProblem problem, QStringView line, auto detail) {
        // Empty lines in a row are one finding, and so are the lines lost after an end of the comment
        // (with the empty lines among them, which are lost too).
        if (!findings.isEmpty()) {
            CommentLineFinding &last = findings.last();
            const bool emptyRun = problem == CommentLineProblem::Empty && last.problem == problem && last.lastLine == number - 1;
            if (emptyRun || (problem == CommentLineProblem::LostAfterEnd && last.problem == problem)) {
                last.lastLine = number;
                return true;
            }
        }
        findings.append({number, number, problem, line.toString(), detail()});
        return true;
    });
    return findings;
}

bool CommentComesBack(const QString &comment)
{
    bool back = true;
    walkCommentLines(comment, [&back](int, CommentLineProblem problem, QStringView, auto) {
        back = !StopsSave(CommentLineFinding{0, 0, problem, {}, {}}) || problem == CommentLineProblem::BeyondLastLine;
        return back;
    });
    return back;
}

namespace {

#ifdef Q_OS_UNIX
ProfileFileProblem problemOfOpenError(int osError)
{
    switch (osError) {
    case ENOENT:
    case ENOTDIR:
        return ProfileFileProblem::NotFound;
    case EACCES:
    case EPERM:
        return ProfileFileProblem::NoPermission;
    default:
        return ProfileFileProblem::ReadFailed;
    }
}

ProfileFileProblem problemOfType(mode_t mode)
{
    if (S_ISDIR(mode))
        return ProfileFileProblem::IsFolder;
    return S_ISREG(mode) ? ProfileFileProblem::None : ProfileFileProblem::NotRegularFile;
}

ProfileFileProblem readBytes(const QString &path, QByteArray &content, int &osError)
{
    const QByteArray name = QFile::encodeName(path);
    // The type is checked before opening: opening a fifo, a terminal or a tape drive can wait or have
    // side effects of its own.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        osError = errno;
        return problemOfOpenError(osError);
    }
    if (const ProfileFileProblem problem = problemOfType(info.st_mode); problem != ProfileFileProblem::None)
        return problem;
    if (info.st_size > kProfileMaxFileBytes)
        return ProfileFileProblem::TooLarge;

    // Without blocking, and checked again on the open file, in case the path was swapped meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        osError = errno;
        return problemOfOpenError(osError);
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &info) != 0) {
        osError = errno;
        return ProfileFileProblem::ReadFailed;
    }
    if (const ProfileFileProblem problem = problemOfType(info.st_mode); problem != ProfileFileProblem::None)
        return problem;

    // Room for the size found, growing up to one byte more than allowed, which tells a file that grew
    // past the limit after the check.
    constexpr qsizetype kMaxRead = kProfileMaxFileBytes + 1;
    content.resize(qsizetype(std::min<qint64>(kMaxRead, qint64(info.st_size) + 1)));
    qsizetype filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (content.size() == kMaxRead)
                break;
            content.resize(std::min(kMaxRead, 2 * content.size()));
        }
        const ssize_t got = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            osError = errno;
            content.clear();
            return ProfileFileProblem::ReadFailed;
        }
        if (got == 0)
            break;
        filled += got;
    }
    content.truncate(filled);
    if (filled > kProfileMaxFileBytes) {
        content.clear();
        return ProfileFileProblem::TooLarge;
    }
    return ProfileFileProblem::None;
}
#else
ProfileFileProblem readBytes(const QString &path, QByteArray &content, int &)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ProfileFileProblem::NotFound;
    if (info.isDir())
        return ProfileFileProblem::IsFolder;
    if (!info.isFile())
        return ProfileFileProblem::NotRegularFile;
    if (info.size() > kProfileMaxFileBytes)
        return ProfileFileProblem::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::PermissionsError ? ProfileFileProblem::NoPermission : ProfileFileProblem::ReadFailed;
    content = file.read(kProfileMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        content.clear();
        return ProfileFileProblem::ReadFailed;
    }
    if (content.size() > kProfileMaxFileBytes) {
        content.clear();
        return ProfileFileProblem::TooLarge;
    }
    return ProfileFileProblem::None;
}
#endif

} // namespace

ProfileFileProblem ReadProfileFileBytes(const QString &path, QByteArray &content, int *osError)
{
    content.clear();
    int error = 0;
    const ProfileFileProblem problem = path.isEmpty() ? ProfileFileProblem::NotFound : readBytes(path, content, error);
    if (osError)
        *osError = error;
    return problem;
}

std::int16_t LoadProfileFile(Capsule &capsule, QString &comment, const QString &path, ProfileReadReport *report)
{
    QByteArray content;
    int osError = 0;
    const ProfileFileProblem problem = ReadProfileFileBytes(path, content, &osError);
    if (problem != ProfileFileProblem::None) {
        if (report) {
            *report = ProfileReadReport();
            report->fileProblem = problem;
            report->osError = osError;
        }
        qCDebug(lcFile) << "cannot read" << path << "problem" << int(problem) << "errno" << osError;
        return kProfileNoMakerHeader;
    }
    ProfileReadReport own;
    ProfileReadReport &result = report ? *report : own;
    const std::int16_t recognition = ReadProfileText(capsule, comment, content, &result);
    qCDebug(lcFile) << "read" << path << content.size() << "bytes, recognition" << recognition << "stopped at line"
                    << (result.stopped() ? result.stoppedAtLine : 0) << "lines not understood" << result.ignoredLines.size();
    return recognition;
}

} // namespace kw
