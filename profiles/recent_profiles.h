#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace kw {

/// The profile files last loaded or saved, newest first, each file once however its path was spelt.
class RecentProfiles
{
public:
    static constexpr int kMaxCount = 8;
    /// Settings key of the list (a list of absolute paths).
    static constexpr char kSettingsKey[] = "recent/files";

    RecentProfiles() = default;
    /// A list as stored: blanks, repeats and entries past the limit are dropped.
    explicit RecentProfiles(const QStringList &paths);

    static RecentProfiles load(const QSettings &settings);
    void save(QSettings &settings) const;

    const QStringList &paths() const { return m_paths; }
    bool isEmpty() const { return m_paths.isEmpty(); }

    /// path was loaded or saved: it goes to the front (once), and the oldest beyond the limit drops off.
    void add(const QString &path);
    /// Takes path (in any spelling) off the list; false when it was not on it.
    bool remove(const QString &path);

    /// The one spelling of a file that the list keeps: the canonical path (links and "..", "."
    /// resolved) of an existing file, else the cleaned absolute path.
    static QString normalPath(const QString &path);

private:
    QStringList m_paths;
};

} // namespace kw
