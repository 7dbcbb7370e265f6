#pragma once

#include "profile_file.h"

#include <QString>

namespace kw {

/// The run-time error number for a file that could not be created at path.
/// osError is errno right after the failure.
int CreateFileErrorCode(const QString &path, int osError);
/// The run-time error number for a failed or short write.
int WriteFileErrorCode(int osError);
/// The message code for a profile file that could not be read; its text is the path. 0 for None.
int ProfileFileProblemCode(ProfileFileProblem problem);

} // namespace kw
