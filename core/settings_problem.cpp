#include "settings_problem.h"

#include "runtime_errors.h"
#include "string_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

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

/// The settings file GuardSettingsFile kept the program away from; empty when it did not.
QString &guardedFile()
{
    static QString path;
    return path;
}

/// Bytes no settings file holds: a NUL, or text that is not UTF-8 (QSettings writes ASCII with escapes).
bool holdsNoSettingsText(const QString &path)
{
    constexpr qint64 kMaxLookedAt = 1024 * 1024;
    QFile file(path);
    if (file.size() > kMaxLookedAt || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8(bytes);
    return utf8.hasError();
}

} // namespace

QString ShownSettingsFileName(const QSettings &settings)
{
    return guardedFile().isEmpty() ? settings.fileName() : guardedFile();
}

void GuardSettingsFile()
{
#ifdef Q_OS_UNIX
    // Where QSettings keeps the user's file on this platform, worked out without opening it.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    const QString path = folder + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/')
                         + QCoreApplication::applicationName() + QStringLiteral(".conf");
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return;
    static QTemporaryDir instead;
    if (!instead.isValid())
        return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, instead.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, instead.path());
    guardedFile() = path;
#endif
}

QString SettingsFileProblem(const QSettings &settings, int languageOffset)
{
    const Language lang(languageOffset);
    if (!guardedFile().isEmpty())
        return lang.GetResText(kTextNotRegularFile);
    const QString path = settings.fileName();
    const QFileInfo info(path);
    if (info.isDir())
        return lang.GetResText(kTextIsFolder);
    if (settings.status() == QSettings::FormatError || (info.isFile() && holdsNoSettingsText(path)))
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
