#pragma once

#include <QByteArray>
#include <QStringView>

namespace kw {

/// Which characters a JSON string keeps as they are.
enum class JsonNonAscii {
    Keep,   ///< UTF-8 as it stands (text for people: a profile's comment)
    Escape, ///< \u escapes, so the line stays plain ASCII (bytes off a line, read as Latin-1)
};

/// text as a quoted JSON string: quote, backslash and control characters escaped (\r and \n in
/// their short forms).
QByteArray JsonQuoted(QStringView text, JsonNonAscii nonAscii = JsonNonAscii::Keep);

} // namespace kw
