#pragma once

#include "whole_file_write.h"

#include <QString>

namespace kw {

/// Empty when a file can be saved at path; otherwise the complaint, naming path or its folder: a folder,
/// anything but a regular file, one of others (WriteWholeFile's refusals), a folder that is missing or
/// cannot be written in. The folder is tried by making and removing a file in it, since permissions
/// alone do not tell (root ignores them, a read-only mount does not).
QString OutputFileProblem(const QString &path, const FilesInUse &others = {});

} // namespace kw
