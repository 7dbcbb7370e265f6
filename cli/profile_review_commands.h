#pragma once

#include <QString>

class QTextStream;

namespace kw {

/// Exit codes of diff and check, as diff(1) has them: 2 is trouble, never an answer.
enum ReviewExitCode { kReviewSame = 0, kReviewFound = 1, kReviewTrouble = 2 };

/// diff A B: every writable property that differs, in shown units (tab-separated lines or JSON).
/// 0 same, 1 different, 2 a file that cannot be read or is no valid profile file. Different
/// comments and what the reading of each file found are notes on err, unless quiet, and leave the
/// exit code alone.
int RunDiff(const QString &pathA, const QString &pathB, bool json, bool quiet, QTextStream &out, QTextStream &err);

/// check FILE: what the reading of the file found and the findings of the profile check (lines or
/// JSON). 0 no warnings (notes may be there), 1 warnings, 2 a file that cannot be read or is no valid
/// profile file.
int RunCheck(const QString &path, bool json, QTextStream &out, QTextStream &err);

} // namespace kw
