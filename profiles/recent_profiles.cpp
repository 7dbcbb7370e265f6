#include "recent_profiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kw {

RecentProfiles::RecentProfiles(const QStringList &paths)
{
    // Added oldest first, so that the newest stays at the front.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            add(*it);
    }
}

RecentProfiles RecentProfiles::load(const QSettings &settings)
{
    return RecentProfiles(settings.value(QLatin1String(kSettingsKey)).toStringList());
}

void RecentProfiles::save(QSettings &settings) const
{
    settings.setValue(QLatin1String(kSettingsKey), m_paths);
}

QString RecentProfiles::normalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void RecentProfiles::add(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString normal = normalPath(path);
    remove(normal);
    m_paths.prepend(normal);
    if (m_paths.size() > kMaxCount)
        m_paths.resize(kMaxCount);
}

bool RecentProfiles::remove(const QString &path)
{
    const QString normal = normalPath(path);
    // An entry is compared in its own normal spelling too: a file may have moved behind a link since.
    return m_paths.removeIf([&normal](const QString &entry) { return entry == normal || normalPath(entry) == normal; }) > 0;
}

} // namespace kw
