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
    const QString beside = executableFolder;
    if (QFileInfo::exists(beside + QStringLiteral("/default.ini")))
        return beside;
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/kennwerk"));
    if (QFileInfo::exists(installed + QStringLiteral("/default.ini")))
        return installed;
    return beside;
}

} // namespace kw
