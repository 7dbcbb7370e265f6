#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace kw {

/// Where the program's data files (default.ini, defneu.ini, help pages) are: beside the executable in
/// the build tree, in ../share/kennwerk once installed. Without either, the executable's folder.
inline QString ProgramDataFolder(const QString &executableFolder = QCoreApplication::applicationDirPath())
{
    if (QFileInfo::exists(executableFolder + QStringLiteral("/default.ini")))
        return executableFolder;
    QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/kennwerk"));
    if (QFileInfo::exists(installed + QStringLiteral("/default.ini")))
        return installed;
    return executableFolder;
}

} // namespace kw
