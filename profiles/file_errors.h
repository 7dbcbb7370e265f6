#pragma once

#include <QString>

namespace kw {

/// The run-time error number for a file that could not be created at path.
/// osError is errno right after the failure.
int CreateFileErrorCode(const QString &path, int osError);
/// The run-time error number for a failed or short write.
int WriteFileErrorCode(int osError);

} // namespace kw
