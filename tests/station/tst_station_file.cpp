/*
 * Checks how a station file is parsed, written and reported, and how the profile it names is
 * locked by its SHA-256. Cases about file content hand JSON bytes straight to ParseStationFile,
 * while those about folders, read failures and profiles work in a temporary folder of their own.
 * Failures are checked twice: first the problem code, then the text built from it, which has to
 * name what the operator needs to find the fault. Two cases close a loop by writing a parsed or
 * hand-filled StationFile and reading it back.
 */
#include "capsule.h"
#include "locked_profile.h"
#include "profile_file.h"
#include "station_file.h"
#include "string_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kw;

// Lets the enum travel through QTest::addColumn and QFETCH, which store their values by metatype.
Q_DECLARE_METATYPE(kw::StationFileProblem)

namespace {

// Has the form of a SHA-256 in hex, 64 digits, so it parses, but it is not taken from any profile.
// Tests that need a matching digest pass their own.
const QByteArray kSha = QByteArray(64, 'a');

/// A station file as an engineer writes it, with every relative path.
QByteArray engineersFile(const QByteArray &sha = kSha)
{
    // The quote before each closing parenthesis belongs to the JSON, not to the raw string: the
    // first piece ends with an opening quote, and the piece after the digest begins with the
    // closing one.
    return R"({"station": "EOL-3", "profile": "line.pfl", "sha256": ")" + sha + R"(",
               "ports": [{"device": "/dev/serial/by-path/pci-0:1", "label": "A"}, {"device": "/dev/ttyUSB1"}],
               "sheets": "sheets/", "backups": true, "results": "db/results.sqlite"})";
}

// Replaces the content of an existing file, which the profile test relies on when it writes the
// same path twice. False means the file did not open or took fewer bytes than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots as test cases. A slot ending in _data is not a case itself: it
// fills the table for the slot of the same name without the suffix, which then runs once per row.
class TestStationFile : public QObject
{
    Q_OBJECT

private slots:
    void relativePathsAreTakenFromTheFilesFolder();
    void resultsLocationsKeepTheirScheme_data();
    void resultsLocationsKeepTheirScheme();
    void invalidFilesAreRefusedWithTheirReason_data();
    void invalidFilesAreRefusedWithTheirReason();
    void unreadableFileNamesItselfAndTheReason_data();
    void unreadableFileNamesItselfAndTheReason();
    void writtenFileReadsBackTheSame();
    void profileIsLockedOnlyWithItsSha256();
    void missingProfileDoesNotStart();
};

void TestStationFile::relativePathsAreTakenFromTheFilesFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eol3.kwstation"));
    QVERIFY(writeFile(path, engineersFile()));
    // From another working folder: the paths must not depend on it.
    const QString before = QDir::currentPath();
    // The old folder is restored before the first check, because a failing QVERIFY2 returns at
    // once and would leave the following tests running in the root folder.
    QDir::setCurrent(QDir::rootPath());
    const StationFileRead read = ReadStationFile(path);
    QDir::setCurrent(before);
    QVERIFY2(read.file, qPrintable(StationFileErrorText(read.error, Language())));
    const StationFile &file = *read.file;
    QCOMPARE(file.station, QStringLiteral("EOL-3"));
    QCOMPARE(file.profile, dir.filePath(QStringLiteral("line.pfl")));
    // The file says "sheets/"; the resolved path has no trailing slash.
    QCOMPARE(file.sheets, dir.filePath(QStringLiteral("sheets")));
    QCOMPARE(file.results, dir.filePath(QStringLiteral("db/results.sqlite")));
    // The file holds only "backups": true; the folder name is derived from that and lies beside
    // the station file.
    QCOMPARE(file.backupFolder(), dir.filePath(QStringLiteral("backups")));
    QCOMPARE(file.devices(), QStringList({"/dev/serial/by-path/pci-0:1", "/dev/ttyUSB1"}));
    QCOMPARE(file.labelOf(QStringLiteral("/dev/serial/by-path/pci-0:1")), QStringLiteral("A"));
    // A port without a label is shown by its device.
    QCOMPARE(file.labelOf(QStringLiteral("/dev/ttyUSB1")), QStringLiteral("/dev/ttyUSB1"));
}

void TestStationFile::resultsLocationsKeepTheirScheme_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("expected"); // %1: the file's folder
    QTest::addRow("empty: the default database") << "" << "";
    // With the station file in /srv/station, sqlite:r.sqlite becomes sqlite:/srv/station/r.sqlite:
    // the path behind the scheme is resolved and the scheme stays in front.
    QTest::addRow("sqlite: relative") << "sqlite:r.sqlite" << "sqlite:%1/r.sqlite";
    QTest::addRow("sqlite: absolute") << "sqlite:/srv/r.sqlite" << "sqlite:/srv/r.sqlite";
    QTest::addRow("sqlite URL") << "sqlite:///srv/r.sqlite" << "sqlite:///srv/r.sqlite";
    QTest::addRow("postgresql") << "postgresql://line@db/results" << "postgresql://line@db/results";
}

void TestStationFile::resultsLocationsKeepTheirScheme()
{
    QFETCH(QString, results);
    QFETCH(QString, expected);
    const QString folder = QStringLiteral("/srv/station");
    // The port is a plain string here, the short form of an object with only a device.
    const QByteArray json = R"({"station": "S", "profile": "p.pfl", "sha256": ")" + kSha + R"(", "ports": ["/dev/ttyS0"],
                               "results": ")" + results.toUtf8() + "\"}";
    const StationFileRead read = ParseStationFile(json, folder + QStringLiteral("/s.kwstation"));
    QVERIFY(read.file);
    // Only rows with %1 go through arg(), which warns when a string has no place marker.
    QCOMPARE(read.file->results, expected.contains(QLatin1String("%1")) ? expected.arg(folder) : expected);
    // Written again, a path below the folder is relative once more.
    const StationFileRead again = ParseStationFile(StationFileJson(*read.file), read.file->path);
    QVERIFY(again.file);
    QCOMPARE(again.file->results, read.file->results);
}

void TestStationFile::invalidFilesAreRefusedWithTheirReason_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<StationFileProblem>("problem");
    QTest::addColumn<QString>("detail");
    // Has no braces, so each row can append its own ports. Closed as it stands, it is the row
    // without ports, which counts as a missing field, unlike an empty list.
    const QByteArray head = R"("station": "S", "profile": "p.pfl", "sha256": ")" + kSha + "\"";
    QTest::addRow("cut off") << QByteArray(R"({"station": "S", )") << StationFileProblem::NotJson << "";
    QTest::addRow("an array") << QByteArray("[]") << StationFileProblem::NotAnObject << "";
    QTest::addRow("no profile") << QByteArray(R"({"station": "S", "sha256": ")" + kSha + R"(", "ports": ["a"]})")
                                << StationFileProblem::MissingField << "profile";
    // A name of nothing but a space counts as missing.
    QTest::addRow("empty station") << QByteArray(R"({"station": " ", "profile": "p", "sha256": ")" + kSha + R"(", "ports": ["a"]})")
                                   << StationFileProblem::MissingField << "station";
    QTest::addRow("no ports") << "{" + head + "}" << StationFileProblem::MissingField << "ports";
    QTest::addRow("empty port list") << "{" + head + R"(, "ports": []})" << StationFileProblem::NoPorts << "";
    QTest::addRow("ports not a list") << "{" + head + R"(, "ports": "a"})" << StationFileProblem::WrongType << "ports";
    // Positions in the detail count from 1: the list is "a", 3, and the second entry is the wrong
    // one, hence ports[2].
    QTest::addRow("port a number") << "{" + head + R"(, "ports": ["a", 3]})" << StationFileProblem::WrongType << "ports[2]";
    QTest::addRow("port without device") << "{" + head + R"(, "ports": [{"label": "A"}]})" << StationFileProblem::EmptyDevice << "1";
    // The same device is given once as a string and once as an object with a label. Neither the
    // form nor the label makes it a different port.
    QTest::addRow("port twice") << "{" + head + R"(, "ports": ["/dev/a", {"device": "/dev/a", "label": "B"}]})"
                                << StationFileProblem::DoublePort << "/dev/a";
    QTest::addRow("backups as text") << "{" + head + R"(, "ports": ["a"], "backups": "yes"})" << StationFileProblem::WrongType << "backups";
    QTest::addRow("sha256 short") << QByteArray(R"({"station": "S", "profile": "p", "sha256": "abc", "ports": ["a"]})")
                                  << StationFileProblem::BadSha256 << "abc";
    // In a raw string \n stays a backslash and an n, so the JSON is valid and the line break
    // appears only once it is parsed.
    QTest::addRow("station name over two lines")
        << QByteArray(R"({"station": "EOL\n3", "profile": "p", "sha256": ")" + kSha + R"(", "ports": ["a"]})")
        << StationFileProblem::NotOneLine << "station";
    QTest::addRow("sha256 a number") << QByteArray(R"({"station": "S", "profile": "p", "sha256": 12, "ports": ["a"]})")
                                     << StationFileProblem::WrongType << "sha256";
}

void TestStationFile::invalidFilesAreRefusedWithTheirReason()
{
    QFETCH(QByteArray, json);
    QFETCH(StationFileProblem, problem);
    QFETCH(QString, detail);
    const QString path = QStringLiteral("/srv/s.kwstation");
    const StationFileRead read = ParseStationFile(json, path);
    QVERIFY(!read.file);
    QCOMPARE(read.error.problem, problem);
    // An empty detail in the table means the row makes no claim about it. The text check below
    // then passes too, since every string contains the empty one.
    if (!detail.isEmpty())
        QCOMPARE(read.error.detail, detail);
    for (int offset : {Language::kGerman, Language::kEnglish}) {
        const QString text = StationFileErrorText(read.error, Language(offset));
        QVERIFY2(text.contains(path), qPrintable(text));
        QVERIFY2(text.contains(detail), qPrintable(text));
        // A remaining %2 would be a place marker shown to the user instead of its value.
        QVERIFY(!text.contains(QLatin1String("%2")));
    }
}

void TestStationFile::unreadableFileNamesItselfAndTheReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addRow("missing") << "missing.kwstation" << "No such file";
    QTest::addRow("a folder") << "folder.kwstation" << "directory";
}

void TestStationFile::unreadableFileNamesItselfAndTheReason()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The folder has to exist, or the second row would only repeat the missing file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.kwstation")));
    const StationFileRead read = ReadStationFile(dir.filePath(name));
    QVERIFY(!read.file);
    // Both rows give the same problem code; only the reason in the text tells them apart.
    QCOMPARE(read.error.problem, StationFileProblem::Unreadable);
    const QString text = StationFileErrorText(read.error, Language(Language::kEnglish));
    QVERIFY2(text.contains(dir.filePath(name)), qPrintable(text));
    QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
}

void TestStationFile::writtenFileReadsBackTheSame()
{
    QTemporaryDir dir;
    StationFile file;
    file.path = dir.filePath(QStringLiteral("new.kwstation"));
    // The umlaut also checks that text outside ASCII survives writing and reading.
    file.station = QStringLiteral("Platz Süd");
    file.profile = dir.filePath(QStringLiteral("profiles/Blei 24V.pfl"));
    file.sha256 = QString::fromLatin1(kSha);
    file.ports = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("links")}, {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("rechts")}};
    file.sheets = QStringLiteral("/srv/sheets");
    file.backups = false;
    // WriteStationFile returns an error text, empty on success.
    QCOMPARE(WriteStationFile(file, Language()), QString());
    // If the file can't be opened, this yields empty bytes and the checks below fail. The QFile
    // closes at the end of the lambda, before the file is read again.
    const QByteArray json = [&] {
        QFile f(file.path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The profile beside the file is named relative to it; a folder elsewhere stays absolute.
    QVERIFY2(json.contains(R"("profile": "profiles/Blei 24V.pfl")"), json.constData());
    QVERIFY2(json.contains(R"("sheets": "/srv/sheets")"), json.constData());
    const StationFileRead read = ReadStationFile(file.path);
    QVERIFY(read.file);
    QCOMPARE(read.file->station, file.station);
    QCOMPARE(read.file->profile, file.profile);
    QCOMPARE(read.file->sha256, file.sha256);
    QCOMPARE(read.file->sheets, file.sheets);
    QCOMPARE(read.file->backups, false);
    // With backups off the folder is empty, not a path that goes unused.
    QCOMPARE(read.file->backupFolder(), QString());
    QCOMPARE(read.file->devices(), file.devices());
    QCOMPARE(read.file->labelOf(QStringLiteral("/dev/ttyUSB1")), QStringLiteral("rechts"));
}

void TestStationFile::profileIsLockedOnlyWithItsSha256()
{
    QTemporaryDir dir;
    const QString profilePath = dir.filePath(QStringLiteral("line.pfl"));
    const QByteArray bytes = FormatProfileFile(Capsule(), QString());
    QVERIFY(writeFile(profilePath, bytes));
    const QString sha = Sha256Hex(bytes);
    // The digest may be given in either case, but the locked profile reports it as Sha256Hex
    // writes it.
    for (const QString &given : {sha, sha.toUpper()}) {
        // Leaves the test before the next line dereferences a result that isn't there.
        QVERIFY(ParseStationFile(engineersFile(given.toLatin1()), dir.filePath(QStringLiteral("s.kwstation"))).file);
        const StationFile file = *ParseStationFile(engineersFile(given.toLatin1()), dir.filePath(QStringLiteral("s.kwstation"))).file;
        const StationProfileLock lock = LockStationProfile(file, Language());
        QCOMPARE(lock.problem, StationProfileProblem::None);
        QVERIFY(lock.profile);
        QCOMPARE(lock.profile->sha256, sha);
    }

    // One byte changed since the engineer locked it.
    const StationFile file = *ParseStationFile(engineersFile(sha.toLatin1()), dir.filePath(QStringLiteral("s.kwstation"))).file;
    QByteArray changed = bytes;
    // Puts a space into each blank line, which is enough to give the bytes another digest.
    changed.replace("\r\n\r\n", "\r\n \r\n");
    // Without a blank line in the profile nothing would be replaced, and the mismatch below would
    // be tested on unchanged bytes.
    QVERIFY(changed != bytes);
    QVERIFY(writeFile(profilePath, changed));
    const StationProfileLock lock = LockStationProfile(file, Language());
    QCOMPARE(lock.problem, StationProfileProblem::Mismatch);
    QVERIFY(!lock.profile);
    for (int offset : {Language::kGerman, Language::kEnglish}) {
        const QString text = StationProfileLockText(file, lock, Language(offset));
        // The text has to show both digests, the one in the station file and the one computed from
        // the changed profile, along with the profile's path.
        QVERIFY2(text.contains(sha) && text.contains(Sha256Hex(changed)) && text.contains(profilePath), qPrintable(text));
    }
}

void TestStationFile::missingProfileDoesNotStart()
{
    QTemporaryDir dir;
    // Parsing succeeds although line.pfl was never created in this folder; the profile is first
    // looked for when it is locked.
    const StationFile file = *ParseStationFile(engineersFile(), dir.filePath(QStringLiteral("s.kwstation"))).file;
    const StationProfileLock lock = LockStationProfile(file, Language());
    QCOMPARE(lock.problem, StationProfileProblem::Unreadable);
    QVERIFY(!lock.profile);
    const QString text = StationProfileLockText(file, lock, Language());
    QVERIFY2(text.contains(file.profile), qPrintable(text));
}

// Runs on QCoreApplication, so no display is needed. The moc file is included after it because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStationFile)
#include "tst_station_file.moc"
