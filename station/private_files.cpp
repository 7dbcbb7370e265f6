#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kw {

namespace {

QFileDevice::Permissions permissionsOf(int mode)
{
    QFileDevice::Permissions permissions;
    const std::pair<int, QFileDevice::Permission> bits[] = {
        {0400, QFileDevice::ReadOwner}, {0200, QFileDevice::WriteOwner}, {0100, QFileDevice::ExeOwner},
        {0040, QFileDevice::ReadGroup}, {0020, QFileDevice::WriteGroup}, {0010, QFileDevice::ExeGroup},
        {0004, QFileDevice::ReadOther}, {0002, QFileDevice::WriteOther}, {0001, QFileDevice::ExeOther},
    };
    for (const auto &[bit, permission] : bits) {
        if (mode & bit)
            permissions |= permission;
    }
    // Qt's owner bits on Unix are the user's bits.
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ReadUser;
    if (permissions & QFileDevice::WriteOwner)
        permissions |= QFileDevice::WriteUser;
    if (permissions & QFileDevice::ExeOwner)
        permissions |= QFileDevice::ExeUser;
    return permissions;
}

} // namespace

bool MakePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (QFileInfo(path).isDir())
        return true;
    // The missing folders, from the top down, each made with its mode (mkpath would use the umask's).
    QStringList missing;
    for (QString at = path; !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &at : std::as_const(missing)) {
        if (!QDir().mkdir(at, permissionsOf(kPrivateFolderMode)) && !QFileInfo(at).isDir())
            return false;
    }
    return QFileInfo(path).isDir();
}

void MakePrivateFileIfMissing(const QString &path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return;
    QFile file(path);
    // NewOnly: a file that appeared meanwhile is left as it is.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissionsOf(kPrivateFileMode)))
        file.close();
}

void UseStationFileMask()
{
#ifdef Q_OS_UNIX
    ::umask(027);
#endif
}

} // namespace kw
