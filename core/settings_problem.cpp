#include "settings_problem.h"

#include "runtime_errors.h"
#include "string_table.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kw {

namespace {

constexpr int kTextIsFolder = 4813;
constexpr int kTextNotSettingsFormat = 4830;
constexpr int kTextNotRegularFile = 4831;
constexpr int kTextLinkToNoFile = 4832;

/// Why the link at path leads to no file: the system's words (a loop, a target that is gone).
QString brokenLinkReason(const QString &path, int languageOffset)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return SystemErrorText(errno, languageOffset);
#else
    Q_UNUSED(path);
#endif
    return Language(languageOffset).GetResText(kTextLinkToNoFile);
}

} // namespace

QString SettingsFileProblem(const QSettings &settings, int languageOffset)
{
    const Language lang(languageOffset);
    const QString path = settings.fileName();
    const QFileInfo info(path);
    if (info.isDir())
        return lang.GetResText(kTextIsFolder);
    if (settings.status() == QSettings::FormatError)
        return lang.GetResText(kTextNotSettingsFormat);
    // AccessError alone says nothing of the file: QSettings also sets it for a program without an
    // organisation name. What makes a file unreadable shows in the file itself; a link that leads
    // nowhere and a device QSettings even reads as an empty file.
    if (info.isSymLink() && !info.exists())
        return brokenLinkReason(path, languageOffset);
    if (info.exists() && !info.isFile())
        return lang.GetResText(kTextNotRegularFile);
    if (info.exists() && !info.isReadable())
        return SystemErrorText(EACCES, languageOffset);
    return {};
}

} // namespace kw
