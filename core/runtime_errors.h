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

/// The standard description of a run-time error number, in the language of the offset
/// (Language::kGerman or Language::kEnglish).
QString RuntimeErrorDescription(int code, int languageOffset);
/// The English description.
QString RuntimeErrorDescription(int code);

/// The system's reason for a failed file operation (an errno value), for the detail of a message: in
/// German for the reasons a file operation commonly has, else the system's own text.
QString SystemErrorText(int osError, int languageOffset);

} // namespace kw
