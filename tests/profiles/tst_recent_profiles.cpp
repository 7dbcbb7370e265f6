// The list of recent profiles: order, limit, one entry per file however its path is spelt.
#include "recent_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kw;

// QTest runs initTestCase before the other slots, and they rely on it: it sets m_base, which
// path() puts in front of each name, and creates the files. The folder is shared by all rows,
// while each row builds a list of its own.
class TestRecentProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void storedAndReadBack();

private:
    /// name in the test folder, spelt as given ("sub/../a.pfl" stays so).
    QString path(const QString &name) const { return m_base + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
    QString m_base; ///< the test folder, canonical
};

void TestRecentProfiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The list resolves links, so its entries are compared with paths below the resolved folder. A
    // temporary folder that is itself reached through a link would otherwise make every comparison
    // fail.
    m_base = QFileInfo(m_dir.path()).canonicalFilePath();
    QVERIFY(QDir(m_base).mkdir(QStringLiteral("sub")));
    // Ten files, a to j, are two more than the list holds. They have to exist because a link or a
    // detour can only be resolved for a file that is there; gone.pfl is left out on purpose.
    for (char c = 'a'; c <= 'j'; ++c) {
        QFile file(path(QStringLiteral("%1.pfl").arg(c)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(path(QStringLiteral("a.pfl")), path(QStringLiteral("link.pfl"))));
}

void TestRecentProfiles::rules_data()
{
    QTest::addColumn<QStringList>("stored");
    // "+name": loaded or saved; "-name": taken off; "?name": taken off, but it was not listed
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    QTest::addRow("newest first") << none << QStringList{"+a.pfl", "+b.pfl", "+c.pfl"} << QStringList{"c.pfl", "b.pfl", "a.pfl"};
    QTest::addRow("eight at most, the oldest drops off")
        << none << QStringList{"+a.pfl", "+b.pfl", "+c.pfl", "+d.pfl", "+e.pfl", "+f.pfl", "+g.pfl", "+h.pfl", "+i.pfl"}
        << QStringList{"i.pfl", "h.pfl", "g.pfl", "f.pfl", "e.pfl", "d.pfl", "c.pfl", "b.pfl"};
    QTest::addRow("a repeated file moves to the front")
        << none << QStringList{"+a.pfl", "+b.pfl", "+c.pfl", "+a.pfl"} << QStringList{"a.pfl", "c.pfl", "b.pfl"};
    QTest::addRow("repeated at the front, listed once") << none << QStringList{"+a.pfl", "+a.pfl"} << QStringList{"a.pfl"};
    // The list is full with a to h when c comes again. It has to be taken out before the limit is
    // applied, or a, the oldest, would be pushed out although there are still only eight files.
    QTest::addRow("a repeat in a full list drops nothing else")
        << none << QStringList{"+a.pfl", "+b.pfl", "+c.pfl", "+d.pfl", "+e.pfl", "+f.pfl", "+g.pfl", "+h.pfl", "+c.pfl"}
        << QStringList{"c.pfl", "h.pfl", "g.pfl", "f.pfl", "e.pfl", "d.pfl", "b.pfl", "a.pfl"};
    // All five steps mean two files. The last one, sub//../a.pfl, cleans up to a.pfl, which
    // therefore ends in front of b.pfl.
    QTest::addRow("other spellings of the same path")
        << none << QStringList{"+a.pfl", "+b.pfl", "+sub/../a.pfl", "+./b.pfl", "+sub//../a.pfl"} << QStringList{"a.pfl", "b.pfl"};
    QTest::addRow("a link to a listed file") << none << QStringList{"+a.pfl", "+b.pfl", "+link.pfl"} << QStringList{"a.pfl", "b.pfl"};
    // A missing file cannot be resolved on disk, so only the text of its path is cleaned:
    // sub/../gone.pfl becomes gone.pfl and moves the existing entry to the front.
    QTest::addRow("a file that is gone keeps its clean path")
        << none << QStringList{"+gone.pfl", "+a.pfl", "+sub/../gone.pfl"} << QStringList{"gone.pfl", "a.pfl"};
    QTest::addRow("a gone file taken off in another spelling")
        << none << QStringList{"+gone.pfl", "+a.pfl", "-sub/../gone.pfl"} << QStringList{"a.pfl"};
    QTest::addRow("taken off through a link") << none << QStringList{"+a.pfl", "+b.pfl", "-link.pfl"} << QStringList{"b.pfl"};
    QTest::addRow("taking off a file not listed") << none << QStringList{"+a.pfl", "?c.pfl"} << QStringList{"a.pfl"};
    // Of repeated stored entries the first one counts, which keeps the newest-first order: the
    // later two spellings of a.pfl and the blank go, leaving a and b.
    QTest::addRow("stored: blanks and repeats dropped")
        << QStringList{"a.pfl", "", "sub/../a.pfl", "b.pfl", "a.pfl"} << none << QStringList{"a.pfl", "b.pfl"};
    QTest::addRow("stored: past the limit dropped")
        << QStringList{"a.pfl", "b.pfl", "c.pfl", "d.pfl", "e.pfl", "f.pfl", "g.pfl", "h.pfl", "i.pfl", "j.pfl"} << none
        << QStringList{"a.pfl", "b.pfl", "c.pfl", "d.pfl", "e.pfl", "f.pfl", "g.pfl", "h.pfl"};
    QTest::addRow("stored, then loaded") << QStringList{"a.pfl", "b.pfl"} << QStringList{"+c.pfl"}
                                         << QStringList{"c.pfl", "a.pfl", "b.pfl"};
}

void TestRecentProfiles::rules()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QStringList storedPaths;
    // A blank name stays blank; passing it through path() would turn it into the folder's own path
    // and the row would no longer test blanks.
    for (const QString &name : stored)
        storedPaths << (name.isEmpty() ? name : path(name));
    RecentProfiles recent(storedPaths);
    for (const QString &step : steps) {
        // The first character is the step's kind, the rest the name. remove() has to return true
        // for "-" and false for "?", so the comparison with startsWith covers both.
        const QString file = path(step.mid(1));
        if (step.startsWith(QLatin1Char('+')))
            recent.add(file);
        else
            QCOMPARE(recent.remove(file), step.startsWith(QLatin1Char('-')));
    }
    QStringList expectedPaths;
    for (const QString &name : expected)
        expectedPaths << path(name);
    QCOMPARE(recent.paths(), expectedPaths);
}

void TestRecentProfiles::storedAndReadBack()
{
    QSettings settings(m_dir.filePath(QStringLiteral("kennwerk.ini")), QSettings::IniFormat);
    QVERIFY(RecentProfiles::load(settings).isEmpty());
    RecentProfiles recent;
    recent.add(path(QStringLiteral("a.pfl")));
    recent.add(path(QStringLiteral("b.pfl")));
    recent.save(settings);
    settings.sync();
    QSettings again(m_dir.filePath(QStringLiteral("kennwerk.ini")), QSettings::IniFormat);
    // Reads the raw value under the settings key as well, so the stored form is fixed as a string
    // list with the newest path first, not merely something load() understands.
    QCOMPARE(again.value(QLatin1String(RecentProfiles::kSettingsKey)).toStringList(),
             QStringList({path(QStringLiteral("b.pfl")), path(QStringLiteral("a.pfl"))}));
    QCOMPARE(RecentProfiles::load(again).paths(), recent.paths());
}

QTEST_GUILESS_MAIN(TestRecentProfiles)
#include "tst_recent_profiles.moc"
