#pragma once

#include <QString>

namespace kw {

/// Empty when path names a file this program can read; otherwise the complaint, naming path:
/// "'PATH' not found", "'PATH' is a folder" or "'PATH' cannot be read".
QString InputFileProblem(const QString &path);

/// Empty when a file can be saved at path; otherwise the complaint, naming path or its folder. The
/// folder is tried by making and removing a file in it, since permissions alone do not tell (root
/// ignores them, a read-only mount does not).
QString OutputFileProblem(const QString &path);

} // namespace kw
