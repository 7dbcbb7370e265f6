#include "file_errors.h"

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

} // namespace kw
