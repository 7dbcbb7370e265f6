#pragma once

#include <QString>

class QTextStream;

namespace kw {

/// dump FILE --json: every row of the profile as read into the defaults, with how the reading went.
/// 0 done, 1 a file that cannot be read.
int RunDump(const QString &path, QTextStream &out, QTextStream &err);

/// convert FILE -o OUT: the profile in this program's own layout. Nothing is written for a file that is
/// no valid profile file or whose reading stopped early. What else the reading found is a note on err,
/// unless quiet. A comment with characters that Windows-1252 lacks (from a UTF-8 file) writes nothing,
/// naming them, unless replaceUnencodable, which writes them as "?" with a note. 0 written, 1 not.
int RunConvert(const QString &path, const QString &outPath, bool quiet, bool replaceUnencodable, QTextStream &err);

} // namespace kw
