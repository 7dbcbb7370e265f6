#include "file_errors.h"

#include "string_table.h"

#include "messages.h"
#include "runtime_errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace kw {

int CreateFileErrorCode(const QString &path, int osError)
{
    if (path.isEmpty())
        return kErrBadFileName;
    const QFileInfo info(path);
    if (info.isDir())
        return kErrPathFileAccess;
    if (!info.absoluteDir().exists())
        return kErrPathNotFound;
    switch (osError) {
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kErrDiskFull;
    default:
        return kErrPathFileAccess;
    }
}

int WriteFileErrorCode(int osError)
{
    switch (osError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrPermissionDenied;
    default:
        return kErrDeviceIo;
    }
}

int ProfileFileProblemCode(ProfileFileProblem problem)
{
    switch (problem) {
    case ProfileFileProblem::None:
        break;
    case ProfileFileProblem::NotFound:
        return kErrFileNotFound;
    case ProfileFileProblem::IsFolder:
        return kMsgPathIsFolder;
    case ProfileFileProblem::NotRegularFile:
        return kMsgNotARegularFile;
    case ProfileFileProblem::NoPermission:
        return kErrPermissionDenied;
    case ProfileFileProblem::TooLarge:
        return kMsgFileTooLarge;
    case ProfileFileProblem::ReadFailed:
        return kErrDeviceIo;
    }
    return 0;
}

QStringList ProfileReadNotes(const ProfileReadReport &report, const Language &lang)
{
    QStringList notes;
    for (const ProfileIgnoredLine &line : report.unknownHeaders)
        notes << lang.GetResText(4800).arg(line.number).arg(line.text.trimmed());
    if (report.cutOff)
        notes << lang.GetResText(4801);
    return notes;
}

} // namespace kw
