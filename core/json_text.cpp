/*
 * Builds the quoted string in one pass over the UTF-16 units. Units to be kept are only marked as
 * a run, and endRun converts the run before anything else is appended, which keeps the output in
 * order.
 */
#include "json_text.h"

#include <QString>

namespace kw {

namespace {

const char *shortEscape(char16_t u)
{
    switch (u) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
    }
}

} // namespace

QByteArray JsonQuoted(QStringView text, JsonNonAscii nonAscii)
{
    QByteArray out = "\"";
    qsizetype kept = -1; // start of a run of non-ASCII characters that goes out as UTF-8
    auto endRun = [&](qsizetype end) {
        if (kept >= 0)
            out += text.mid(kept, end - kept).toUtf8(); // whole, so that surrogate pairs stay pairs
        kept = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80 && nonAscii == JsonNonAscii::Keep) {
            if (kept < 0)
                kept = i;
            continue;
        }
        endRun(i);
        if (const char *escape = shortEscape(u))
            out += escape;
        else if (u < 0x20 || u >= 0x7F)
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        else
            out += char(u);
    }
    // Without this call a run that reaches the end of the text would be lost.
    endRun(text.size());
    return out + '"';
}

} // namespace kw
