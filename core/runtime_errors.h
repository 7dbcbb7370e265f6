#pragma once

#include <QString>

namespace kw {

/// Run-time error numbers (below 1000) that the program reports.
enum RuntimeError : int {
    kErrBadFileName = 52,
    kErrFileNotFound = 53,
    kErrDeviceIo = 57,
    kErrDiskFull = 61,
    kErrPermissionDenied = 70,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
};

/// The standard description of a run-time error number.
QString RuntimeErrorDescription(int code);

} // namespace kw
