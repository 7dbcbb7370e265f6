#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kw {

/// Where the program's data files (default.ini, defneu.ini, help pages) are: beside the executable in
/// the build tree, in installedFromExecutable once installed (../share/kennwerk unless the install
/// paths were changed). Without either, the executable's folder.
inline QString ProgramDataFolder(const QString &executableFolder = QCoreApplication::applicationDirPath(),
                                 const QString &installedFromExecutable = QStringLiteral(KENNWERK_DATA_FROM_BINDIR))
{
    if (QFileInfo::exists(executableFolder + QStringLiteral("/default.ini")))
        return executableFolder;
    QString installed = QDir::cleanPath(executableFolder + QLatin1Char('/') + installedFromExecutable);
    if (QFileInfo::exists(installed + QStringLiteral("/default.ini")))
        return installed;
    return executableFolder;
}

} // namespace kw
