// Every file the program writes, written onto every kind of thing that can stand at its path. Only a
// regular file (or a new one) is replaced, whole, keeping its owner and mode. A folder, a fifo, a device
// node, a file the command reads (also through a link), another of its outputs and a write that a full
// disk stops are refused with a message naming the target, which is left exactly as it was.

#include "capsule.h"
#include "capsule_rows.h"
#include "cli_process.h"
#include "file_size_limit.h"
#include "messages.h"
#include "profile_backup.h"
#include "profile_chart_window.h"
#include "profile_file.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kw;
using namespace kw::test;

namespace {

enum class Writer { ProfileSave, Convert, Receive, SheetPdf, Layout, Backup, ChartExport };
enum class Target { RegularFile, NewFile, OtherOwnersFile, Folder, Fifo, DeviceNode, FullDisk, Input, LinkToInput,
                    OtherOutput };

/// The full-disk rows' file-size limit: room for the start of every file, for no whole one (the
/// smallest, a profile file, takes 4.6 kB).
constexpr rlim_t kRoomLeft = 2048;
/// Another user's file, as root meets it: owner and group "nobody", readable by the group only.
constexpr uid_t kOtherOwner = 65534;
constexpr gid_t kOtherGroup = 65534;
constexpr mode_t kOtherMode = 0640;
const QByteArray kOldBytes = "the file before\n";
const QByteArray kLoginWord = "abcdefg\n";

/// Type, owner, mode and content of what stands at a path (a link is not followed).
struct PathState
{
    bool exists = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    QByteArray bytes;    ///< a regular file's content
    QStringList entries; ///< a folder's content
    bool operator==(const PathState &) const = default;
};

PathState stateOf(const QString &path)
{
    PathState state;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state = {true, info.st_mode, info.st_uid, info.st_gid, {}, {}};
    if (S_ISREG(info.st_mode))
        state.bytes = readFile(path);
    if (S_ISDIR(info.st_mode)) {
        state.entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        state.entries.sort();
    }
    return state;
}

char *toString(const PathState &state)
{
    return QTest::toString(QStringLiteral("mode %1, owner %2:%3, %4 bytes, entries %5")
                               .arg(state.mode, 0, 8)
                               .arg(state.uid)
                               .arg(state.gid)
                               .arg(state.bytes.size())
                               .arg(state.entries.join(", ")));
}

/// The profile every writer writes: not the defaults, with a comment.
Capsule writtenProfile()
{
    Capsule capsule;
    capsule.PutDataToCapsule(0, kParNominalVoltage, 960);
    capsule.PutDataToCapsule(HiByte(SectionBaseId(2) + kSecMaxCurrent), LoByte(SectionBaseId(2) + kSecMaxCurrent), 333);
    return capsule;
}
const QString kComment = QStringLiteral("Kennlinie 48 V\r\n");

/// Everything the messages said, as the user reads it.
QString said(const RecordingMessages &messages)
{
    QStringList texts;
    for (const RecordingMessages::Reported &m : messages.reported)
        texts << ComposeMessage(m.code, m.text, Language::kEnglish).text + QStringLiteral(" (") + m.detail + ')';
    return texts.join('\n');
}

/// Whether bytes are the whole file that writer writes.
bool isWhole(Writer writer, const QByteArray &bytes)
{
    switch (writer) {
    case Writer::ProfileSave:
    case Writer::Convert:
        return bytes == FormatProfileFile(writtenProfile(), kComment);
    case Writer::Receive:
        return bytes == FormatProfileFile(Capsule(), QString()); // what the simulated charger holds
    case Writer::Backup:
        return bytes == FormatProfileFile(Capsule(), QString());
    case Writer::SheetPdf:
        return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
    case Writer::Layout:
        return !QJsonDocument::fromJson(bytes).object().value("items").toArray().isEmpty();
    case Writer::ChartExport:
        return QImage::fromData(bytes, "PNG").size() == ProfileChartWindow::kExportSize;
    }
    return false;
}

/// What a writer did.
struct Outcome
{
    bool ok = false;
    QString said;
    QString written; ///< where the file went when it was written (a sheet into a folder: the file in it)
};

/// What a writer reads when the target is one of its inputs: the profile, or (receive) the login word.
QByteArray inputBytes(Writer writer)
{
    return writer == Writer::Receive ? kLoginWord : FormatProfileFile(writtenProfile(), kComment);
}

/// Puts what kind names at path; the writer's input, where the row has one, is left in input.
void place(Target kind, Writer writer, const QString &path, QString &input)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Target::NewFile:
        return;
    case Target::RegularFile:
    case Target::FullDisk:
    case Target::OtherOutput:
        return writeFile(path, kOldBytes);
    case Target::OtherOwnersFile:
        writeFile(path, kOldBytes);
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QCOMPARE(::chown(name.constData(), kOtherOwner, kOtherGroup), 0);
        QCOMPARE(::chmod(name.constData(), kOtherMode), 0);
        return;
    case Target::Folder:
        QVERIFY(QDir().mkdir(path));
        return writeFile(path + "/inside.txt", kOldBytes);
    case Target::Fifo:
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        return;
    case Target::DeviceNode:
        // What "-o /dev/null" would do to the system's null device, on a node of the same kind.
        if (::geteuid() != 0)
            QSKIP("only root can make a device node");
        QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        return;
    case Target::Input:
        input = path;
        return writeFile(path, inputBytes(writer));
    case Target::LinkToInput:
        input = QFileInfo(path).dir().filePath("the input");
        writeFile(input, inputBytes(writer));
        QVERIFY(QFile::link(input, path));
        return;
    }
}

QString suffixOf(Writer writer)
{
    switch (writer) {
    case Writer::SheetPdf:
        return ".pdf";
    case Writer::Layout:
        return ".json";
    case Writer::ChartExport:
        return ".png";
    default:
        return ".pfl";
    }
}

/// The refusal a target kind brings, as the messages word it.
QRegularExpression reasonOf(Target kind)
{
    switch (kind) {
    case Target::Folder:
        return QRegularExpression("is a folder");
    case Target::Fifo:
    case Target::DeviceNode:
        return QRegularExpression("not a regular file");
    case Target::FullDisk:
        return QRegularExpression("File too large");
    default:
        return QRegularExpression("same file as");
    }
}

} // namespace

class TestOutputTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyWriterOntoEveryTarget_data();
    void everyWriterOntoEveryTarget();
    void standardOutputCanFail_data();
    void standardOutputCanFail();

private:
    Outcome runLibraryWriter(Writer writer, const QString &target, const QString &input, bool full);
    Outcome runCliWriter(Writer writer, Target kind, const QString &target, const QString &input, bool full);

    QTemporaryDir m_simFolder;
    std::unique_ptr<Simulator> m_sim;
    QString m_input; ///< the profile file the command-line writers read
};

void TestOutputTargets::initTestCase()
{
    QVERIFY(m_simFolder.isValid());
    m_sim = std::make_unique<Simulator>(m_simFolder);
    QVERIFY(m_sim->started);
    m_input = m_simFolder.filePath("profile.pfl");
    writeFile(m_input, FormatProfileFile(writtenProfile(), kComment));
}

Outcome TestOutputTargets::runLibraryWriter(Writer writer, const QString &target, const QString &input, bool full)
{
    RecordingMessages messages;
    const FilesInUse others{input.isEmpty() ? QStringList() : QStringList{input}, {}};
    const Capsule charger;
    const Language english(Language::kEnglish);
    ScriptedFileDialog dialog;
    dialog.results = {ScriptedFileDialog::chosen(target)};
    std::optional<ProfileChartWindow> chart;
    if (writer == Writer::ChartExport)
        chart.emplace(charger, english, messages, dialog);
    // The data folder that holds backups/ZLT519-23456/.
    const QString dataFolder = QDir::cleanPath(QFileInfo(target).path() + "/../..");
    const QDateTime time(QDate(2026, 12, 15), QTime(10, 41, 7), Qt::UTC);
    bool ok = false;
    QString written = target;
    {
        std::optional<FileSizeLimit> limit;
        if (full)
            limit.emplace(kRoomLeft);
        if (writer == Writer::ProfileSave)
            ok = SaveProfileFile(writtenProfile(), kComment, target, messages, others);
        if (writer == Writer::Backup) {
            const BackupOutcome backup = WriteProfileBackup(charger, allRows(charger), dataFolder, time, messages, others);
            ok = backup.ok();
            written = backup.path;
        }
        if (writer == Writer::ChartExport) {
            chart->exportCommand();
            ok = messages.reported.isEmpty();
        }
    }
    return {ok, said(messages), written};
}

Outcome TestOutputTargets::runCliWriter(Writer writer, Target kind, const QString &target, const QString &input,
                                        bool full)
{
    const QString word = writer == Writer::Receive && !input.isEmpty() ? input : m_sim->word;
    const QStringList charger{"--port", m_sim->link, "--login-word-file", word, "--reply-timeout", "100"};
    const QString profile = input.isEmpty() ? m_input : input;
    const QString pdf = kind == Target::OtherOutput ? target : m_simFolder.filePath("sheet.pdf");
    QStringList args;
    if (writer == Writer::Convert)
        args = {"convert", profile, "-o", target};
    if (writer == Writer::Receive)
        args = QStringList{"receive", "-o", target} + charger;
    if (writer == Writer::SheetPdf)
        args = QStringList{"sheet", profile, "-o", target} + charger;
    if (writer == Writer::Layout)
        args = QStringList{"sheet", profile, "-o", pdf, "--layout", target} + charger;
    const Run run = runCli(args, [full] {
        if (!full)
            return;
        const rlimit limit{kRoomLeft, kRoomLeft};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // A sheet into a folder goes under the charger's name, which the command prints.
    const QString written = writer == Writer::SheetPdf ? QString::fromUtf8(run.out.trimmed()) : target;
    return {run.exitCode == 0, QString::fromUtf8(run.err), written};
}

void TestOutputTargets::everyWriterOntoEveryTarget_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Target>("kind");
    QTest::addColumn<bool>("written");
    const std::pair<Writer, const char *> writers[] = {
        {Writer::ProfileSave, "profile save"}, {Writer::Convert, "convert -o"}, {Writer::Receive, "receive -o"},
        {Writer::SheetPdf, "sheet -o"},        {Writer::Layout, "sheet --layout"}, {Writer::Backup, "backup"},
        {Writer::ChartExport, "chart export"},
    };
    const std::pair<Target, const char *> targets[] = {
        {Target::RegularFile, "regular file"},   {Target::NewFile, "new file"},
        {Target::OtherOwnersFile, "another user's file"}, {Target::Folder, "folder"},
        {Target::Fifo, "fifo"},                   {Target::DeviceNode, "device node"},
        {Target::FullDisk, "full disk"},          {Target::Input, "its own input"},
        {Target::LinkToInput, "a link to its input"}, {Target::OtherOutput, "its other output"},
    };
    for (const auto &[writer, writerName] : writers) {
        for (const auto &[kind, targetName] : targets) {
            // The chart is drawn from the window, which reads no file; only the sheet has two outputs.
            if ((writer == Writer::ChartExport && (kind == Target::Input || kind == Target::LinkToInput))
                || (kind == Target::OtherOutput && writer != Writer::Layout))
                continue;
            // A folder given to sheet -o takes the sheet under the charger's name. A backup never goes
            // onto anything: whatever holds its name, it takes the next one.
            const bool written = kind == Target::RegularFile || kind == Target::NewFile || kind == Target::OtherOwnersFile
                                 || (kind == Target::Folder && writer == Writer::SheetPdf)
                                 || (writer == Writer::Backup && kind != Target::FullDisk);
            QTest::addRow("%s onto %s", writerName, targetName) << writer << kind << written;
        }
    }
}

void TestOutputTargets::everyWriterOntoEveryTarget()
{
    QFETCH(Writer, writer);
    QFETCH(Target, kind);
    QFETCH(bool, written);
    QTemporaryDir dir;
    // A backup's folder is named by the charger and its file by the time of writing.
    const QString folder = writer == Writer::Backup ? dir.filePath("backups/ZLT519-23456") : dir.path();
    QVERIFY(QDir().mkpath(folder));
    const QDateTime backupTime(QDate(2026, 12, 15), QTime(10, 41, 7), Qt::UTC);
    const QString target = writer == Writer::Backup ? folder + "/" + BackupFileName(backupTime)
                                                    : folder + "/target" + suffixOf(writer);
    QString input;
    place(kind, writer, target, input);
    const PathState before = stateOf(target);
    const PathState folderBefore = stateOf(folder);

    const bool library = writer == Writer::ProfileSave || writer == Writer::Backup || writer == Writer::ChartExport;
    const Outcome outcome = library ? runLibraryWriter(writer, target, input, kind == Target::FullDisk)
                                    : runCliWriter(writer, kind, target, input, kind == Target::FullDisk);

    if (!written) {
        QVERIFY2(!outcome.ok, "reported as written");
        // A backup names the file it tried: beside whatever held its first name.
        const QString named = writer == Writer::Backup ? folder : target;
        QVERIFY2(outcome.said.contains(named) && outcome.said.contains(reasonOf(kind)), qPrintable(outcome.said));
        QCOMPARE(stateOf(target), before);
        QCOMPARE(stateOf(folder), folderBefore); // nothing left beside it either
        return;
    }
    QVERIFY2(outcome.ok, qPrintable(outcome.said));
    if (writer == Writer::Backup && kind != Target::NewFile) {
        // Beside what held its name, which stays as it was.
        QCOMPARE(outcome.written, folder + "/" + BackupFileName(backupTime, 2));
        QCOMPARE(stateOf(target), before);
    }
    const PathState after = stateOf(outcome.written);
    QVERIFY2(S_ISREG(after.mode) && isWhole(writer, after.bytes),
             qPrintable(QStringLiteral("%1 bytes, not the whole file").arg(after.bytes.size())));
    if (kind == Target::OtherOwnersFile && writer != Writer::Backup) {
        QCOMPARE(after.uid, kOtherOwner);
        QCOMPARE(after.gid, kOtherGroup);
        QCOMPARE(after.mode & 07777, kOtherMode);
    }
    // Only the file itself is new: no temporary file is left beside it.
    const PathState &besideBefore = outcome.written == target || writer == Writer::Backup ? folderBefore : before;
    QStringList expected = besideBefore.entries;
    expected << QFileInfo(outcome.written).fileName();
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(stateOf(QFileInfo(outcome.written).path()).entries, expected);
}

void TestOutputTargets::standardOutputCanFail_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stdoutKind");
    QTest::addColumn<int>("failedExit"); ///< diff and check fail as trouble, never as an answer
    const QString other = m_simFolder.filePath("other.pfl");
    // 48 V where the charger's profile has 72 V, and every section's voltage above the shutdown: reports
    // longer than the room the full-disk rows leave.
    Capsule differs;
    differs.PutDataToCapsule(0, kParNominalVoltage, 960);
    for (int section = 1; section <= kSectionCount; ++section) {
        const int id = SectionBaseId(section) + kSecMaxVoltage;
        differs.PutDataToCapsule(HiByte(id), LoByte(id), 1900);
    }
    writeFile(other, FormatProfileFile(differs, QString()));
    const QStringList charger{"--port", m_sim->link, "--login-word-file", m_sim->word, "--reply-timeout", "100"};
    const std::tuple<const char *, QStringList, int> commands[] = {
        {"dump --json", {"dump", other, "--json"}, 1},
        {"diff", {"diff", m_input, other}, 2},
        {"diff --json", {"diff", m_input, other, "--json"}, 2},
        {"check", {"check", other}, 2},
        {"check --json", {"check", other, "--json"}, 2},
        {"verify", QStringList{"verify", other} + charger, 1},
        {"verify --json", QStringList{"verify", other, "--json"} + charger, 1},
    };
    for (const auto &[name, args, failedExit] : commands) {
        for (const char *kind : {"full device", "full disk", "regular file"})
            QTest::addRow("%s into %s", name, kind) << args << QString::fromLatin1(kind) << failedExit;
    }
}

void TestOutputTargets::standardOutputCanFail()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stdoutKind);
    QFETCH(int, failedExit);
    QTemporaryDir dir;
    QString stdoutFile = dir.filePath("out.txt");
    if (stdoutKind == "full device") {
        stdoutFile = "/dev/full";
        if (!QFileInfo::exists(stdoutFile))
            QSKIP("this system has no /dev/full");
    }
    const bool full = stdoutKind == "full disk";
    const Run run = runCli(args, [full] {
        if (!full)
            return;
        // Room for the serial port's lock file, not for any of the reports.
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
    }, stdoutFile);
    const Run piped = runCli(args);
    QVERIFY2(piped.out.size() > 512, piped.out.constData()); // there is a report to lose
    if (stdoutKind == "regular file") {
        QCOMPARE(run.exitCode, piped.exitCode);
        QCOMPARE(readFile(stdoutFile), piped.out);
        QCOMPARE(run.err, piped.err);
        return;
    }
    QCOMPARE(run.exitCode, failedExit);
    const QByteArray reason = full ? "File too large" : "No space left on device";
    QVERIFY2(run.err.contains("kennwerk-cli: standard output could not be written: " + reason), run.err.constData());
}

QTEST_MAIN(TestOutputTargets)
#include "tst_output_targets.moc"
