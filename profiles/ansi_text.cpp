#include "ansi_text.h"

namespace kw {

namespace {

// Bytes 0x80..0x9F; the five bytes that Windows-1252 leaves unassigned map to the C1 control
// characters of the same number, so every byte survives a round trip.
constexpr char16_t kHighControlBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControlBlock[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

bool HasWindows1252Byte(char16_t c)
{
    return c == u'?' || encodeChar(c) != '?';
}

// Both directions convert as Latin-1 in bulk and then fix, in one pass, the few places where
// Windows-1252 differs: the bytes 0x80..0x9F and the characters that Latin-1 lacks. Profile text is
// mostly ASCII, and the reader and writer run over every file.

QString FromWindows1252(QByteArrayView bytes)
{
    QString text = QString::fromLatin1(bytes);
    const char *data = bytes.data();
    for (qsizetype at = 0, size = bytes.size(); at < size; ++at) {
        const unsigned b = static_cast<unsigned char>(data[at]);
        if (b - 0x80u < 0x20u)
            text[at] = QChar(kHighControlBlock[b - 0x80u]);
    }
    return text;
}

QByteArray ToWindows1252(QStringView text)
{
    // Latin-1 gives '?' for every character above U+00FF; those and the C1 controls are looked up.
    QByteArray bytes = text.toLatin1();
    const char16_t *chars = text.utf16();
    bool pairs = false;
    for (qsizetype at = 0, size = text.size(); at < size; ++at) {
        const char16_t c = chars[at];
        if (c >= 0x80 && (c < 0xA0 || c > 0xFF))
            bytes[at] = encodeChar(c);
        pairs = pairs || (QChar::isHighSurrogate(c) && at + 1 < size && QChar::isLowSurrogate(chars[at + 1]));
    }
    if (!pairs)
        return bytes;
    // A character beyond U+FFFF is two UTF-16 units but one character: one "?" for it, not two.
    QByteArray single;
    single.reserve(bytes.size());
    for (qsizetype at = 0, size = text.size(); at < size; ++at) {
        single += bytes[at];
        if (QChar::isHighSurrogate(chars[at]) && at + 1 < size && QChar::isLowSurrogate(chars[at + 1]))
            ++at;
    }
    return single;
}

} // namespace kw
