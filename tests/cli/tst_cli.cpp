/*
 * Runs the built kennwerk-cli as a child process and checks what a user or script gets from it:
 * exit code, standard output, standard error and the files left behind. Commands that need a
 * charger talk to a simulator process, whose options choose the faults and whose dump file shows
 * what the charger holds. Input profiles are mostly built from a capsule of defaults with a few
 * raw values changed, so the expected file can be built the same way and compared byte for byte.
 * Some tests share one folder that outlives them; others make their own, which goes when they end.
 */
#include "capsule.h"
#include "cli_process.h"
#include "profile_file.h"
#include "recording_printer.h"
#include "data_sheet.h"
#include "scripted_message_box.h"
#include "value_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kw;

using test::Run;
using test::Simulator;
using test::readFile;
using test::runCli;
using test::writeFile;

// Qt Test runs the private slots in the order of their declaration, and a slot with a partner
// ending in _data runs once per row that partner adds. QVERIFY and QCOMPARE return from the
// function on failure, so whatever must be undone has to hang on a destructor or a scope guard.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again before each data row. A folder that
    // could not be made fails the test here instead of as a puzzling file error later.
    void init() { QVERIFY(m_dir.isValid()); }
    void convertKeepsTheDeviceLine();
    void aChargerThatStopsAnsweringEndsTheSendInSeconds_data();
    void aChargerThatStopsAnsweringEndsTheSendInSeconds();
    void partialProfilesAreNotProgrammedByAccident_data();
    void partialProfilesAreNotProgrammedByAccident();
    void passedOverSettingsAreNamed_data();
    void passedOverSettingsAreNamed();
    void dumpListsEveryRow();
    void convertRewritesInOwnLayout();
    void convertRefusesAnInvalidFile();
    void convertOfCharactersAProfileFileLacks_data();
    void convertOfCharactersAProfileFileLacks();
    void readingThatStopped_data();
    void readingThatStopped();
    void convertWritesOnlyRegularFiles_data();
    void convertWritesOnlyRegularFiles();
    void fileSizeLimitIsReported();
    void windowProgramIgnoresFileSizeSignal();
    void usageErrors_data();
    void usageErrors();
    void badFileArguments_data();
    void badFileArguments();
    void talksToTheSimulatedCharger();
    void usesThePortChosenInTheWindow();
    void refusedRowFailsTheCommand_data();
    void refusedRowFailsTheCommand();
    void rowsThatNeedARepair_data();
    void rowsThatNeedARepair();
    void infoNamesRowsNotReceived();
    void failedReceiveLeavesTheFile_data();
    void failedReceiveLeavesTheFile();
    void strayByteCostsOneTry();
    void verifyKeepsUnreadRowsApart();
    void connectTries_data();
    void connectTries();
    void lostLogoutAcknowledgementIsNoFailure();
    void portLockFollowsSymbolicLinks();
    void sheetIsThePrintedSheetOfTheProfile();
    void sheetNeedsTheWholeIdentity();
    void sheetsOfChargersSharingASerialNumber();
    void diffExitCodes_data();
    void diffExitCodes();
    void diffJson();
    void checkExitCodes_data();
    void checkExitCodes();
    void checkRefusesAnUnreadableFile();
    void inputsThatCannotBeRead_data();
    void inputsThatCannotBeRead();
    void readingNotes_data();
    void readingNotes();
    void unreadableSettings_data();
    void unreadableSettings();
    void sendWithBackupAndReadBack();
    void failedBackupLeavesTheChargerUntouched_data();
    void failedBackupLeavesTheChargerUntouched();
    void sendBrokenOffSaysHowFarItGot();

private:
    // Lives as long as the test object, so files written by one test or row are still there for
    // the next. A check that a file does not exist therefore needs a name that no other test
    // writes: refused.pfl and missing.pfl are such names.
    QTemporaryDir m_dir;
};

void TestCli::dumpListsEveryRow()
{
    const QString path = m_dir.filePath("p.pfl");
    // The file mixes a general setting, a value pair of section 2 and a comment with quotes, which
    // JSON must escape. \xfc is "ü" in Windows-1252; the "h" after it is no hex digit and so ends
    // the escape.
    writeFile(path, "[Omvik Vovoviduzo]\r\n[Allgemeine Einstellungen]\r\nBatterie_Nennspannung=48\r\n"
                    "[Abschnitt 2]\r\nTyp_Vorwaerts_Bedingung_1=30\r\nWert_Vorwaerts_Bedingung_1=2.5\r\n"
                    "[Start Kommentar]\r\nK\xfchler \"A\"\r\n[Ende Kommentar]\r\n");
    const Run run = runCli({"dump", path, "--json"});
    QCOMPARE(run.exitCode, 0);
    QJsonParseError error;
    const QJsonObject dump = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(dump.value("recognition").toInt(), 1);
    // stoppedAt has to be present and null when the reading reached the end of the file, so a
    // script can ask for it without a special case. readingThatStopped checks the object that
    // stands there otherwise.
    QVERIFY(dump.contains("stoppedAt"));
    QVERIFY(dump.value("stoppedAt").isNull());
    QCOMPARE(dump.value("ignoredLines").toArray(), QJsonArray());
    // The dump is UTF-8 whatever the file was: the single byte FC comes back as the letter, and
    // the comment keeps its closing line break.
    QCOMPARE(dump.value("comment").toString(), QString::fromUtf8("Kühler \"A\"\r\n"));

    const QJsonArray rows = dump.value("rows").toArray();
    // Rows are listed whether or not the file sets them. Their ids have gaps: 165 rows reach up to
    // id 425, so a row has to be looked up by its id and not by its position.
    QCOMPARE(rows.size(), 165);
    QCOMPARE(rows.first().toObject(), (QJsonObject{{"id", 0}, {"key", "Par_Root"}, {"raw", 0}, {"scale", 1}}));
    QCOMPARE(rows.last().toObject().value("id").toInt(), 425);
    // Gives an empty object when no row has the id, so the comparison after it fails instead of
    // reading a neighbour's values.
    auto rowWithId = [&rows](int id) {
        for (const QJsonValue &row : rows) {
            if (row.toObject().value("id").toInt() == id)
                return row.toObject();
        }
        return QJsonObject();
    };
    // A raw value is the value in the file times the scale: 48 V times 20 is 960.
    QCOMPARE(rowWithId(kParNominalVoltage), (QJsonObject{{"id", 20}, {"key", "Batterie_Nennspannung"}, {"raw", 960}, {"scale", 20}}));
    // Row 163 is Wert_Vorwaerts_Bedingung_1 of section 2, and 2.5 times 20 is 50. This shows that
    // the value went to the section whose header stands above it, not to the first section with
    // that key.
    QCOMPARE(rowWithId(163).value("raw").toInt(), 50);
    QCOMPARE(rowWithId(163).value("scale").toInt(), 20);
}

void TestCli::convertRewritesInOwnLayout()
{
    const QString in = m_dir.filePath("in.pfl");
    const QString out = m_dir.filePath("out.pfl");
    // Headers in lower case, another word after "omvik" and bare line feeds are all read. The key
    // keeps its exact letter case, since a key in another case is passed over (see
    // passedOverSettingsAreNamed).
    writeFile(in, "[omvik x]\n[allgemeine einstellungen]\nMax_Netz_Strom=10.5\n[start kommentar]\nzwei\xe4\nZeilen\n[ende kommentar]\n");
    const Run run = runCli({"convert", in, "-o", out});
    QCOMPARE(run.exitCode, 0);

    Capsule expected;
    // 10.5 A times the scale of 20 is 210. The expected file comes from the same formatter the
    // program's profiles are compared with elsewhere, so the comparison covers the complete
    // layout: CRLF line ends, header spelling and the default of each value not set.
    expected.PutDataToCapsule(0, 25, 210);
    QCOMPARE(readFile(out), FormatProfileFile(expected, QString::fromUtf8("zweiä\r\nZeilen\r\n")));
}

void TestCli::convertRefusesAnInvalidFile()
{
    const QString in = m_dir.filePath("notes.pfl");
    // A name of its own in the shared folder: convertRewritesInOwnLayout leaves an out.pfl there,
    // which would spoil the check that nothing was written.
    const QString out = m_dir.filePath("refused.pfl");
    // The same section and value as in a valid file, but without the "[Omvik …]" line above them.
    // That line alone decides here whether the file counts as a profile.
    writeFile(in, "[Allgemeine Einstellungen]\r\nBatterie_Nennspannung=48\r\n");
    const Run run = runCli({"convert", in, "-o", out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!QFile::exists(out));
    QCOMPARE(run.err.trimmed(), QStringLiteral("'%1' is not a valid Profile file").arg(in).toUtf8());
}

void TestCli::convertOfCharactersAProfileFileLacks_data()
{
    QTest::addColumn<QString>("comment"); ///< of a UTF-8 file with byte-order mark
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("written"); ///< the comment of OUT; "-" when nothing is written

    const QString named = QStringLiteral("line 2: ★ (U+2605), ✓ (U+2713)");
    // The dash and the euro sign lie outside Latin-1 but have a byte in Windows-1252, so this row
    // fails if the writer ever falls back to Latin-1.
    QTest::addRow("Windows-1252 has every one") << "Prüfung – 5 €\r\nok" << QStringList() << 0 << "" << "Prüfung – 5 €\r\nok\r\n";
    QTest::addRow("refused, naming them")
        << "Prüfung\r\nStern ★ ✓ ★" << QStringList() << 1
        << "kennwerk-cli: the comment of 'IN' holds characters that a profile file (Windows-1252) cannot hold: " + named
               + "; nothing written (--replace-unencodable writes them as \"?\")"
        << "-";
    QTest::addRow("replaced, with a note") << "Prüfung\r\nStern ★ ✓ ★" << QStringList{"--replace-unencodable"} << 0
                                          << "kennwerk-cli: note: characters of the comment written as \"?\": " + named
                                          << "Prüfung\r\nStern ? ? ?\r\n";
    QTest::addRow("replaced, quiet") << "Prüfung\r\nStern ★ ✓ ★" << QStringList{"--replace-unencodable", "-q"} << 0 << ""
                                    << "Prüfung\r\nStern ? ? ?\r\n";
    // A character beyond U+FFFF is two UTF-16 units: still one "?".
    QTest::addRow("replaced, beyond U+FFFF") << "Gut 😀!" << QStringList{"--replace-unencodable", "-q"} << 0 << ""
                                            << "Gut ?!\r\n";
}

void TestCli::convertOfCharactersAProfileFileLacks()
{
    QFETCH(QString, comment);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QString, written);
    const QString in = m_dir.filePath("utf8.pfl");
    // The row's name goes into the file name. The folder is shared between rows, and the refused
    // row must not find the output of a row that was converted.
    const QString out = m_dir.filePath(QStringLiteral("out-%1.pfl").arg(QTest::currentDataTag()));
    // The byte-order mark EF BB BF marks the file as UTF-8. With it the reader can take in
    // characters that the Windows-1252 output lacks, which is the case under test.
    writeFile(in, "\xEF\xBB\xBF[Omvik Vovoviduzo]\r\n[Allgemeine Einstellungen]\r\nBatterie_Nennspannung=48\r\n[Start Kommentar]\r\n"
                      + comment.toUtf8() + "\r\n[Ende Kommentar]\r\n");
    const Run run = runCli(QStringList{"convert", in, "-o", out} + options);
    QCOMPARE(run.exitCode, exitCode);
    // The file sets one value: convert names what a send of it would leave to the defaults.
    if (!options.contains("-q")) {
        // Of the 158 values the file sets Batterie_Nennspannung alone, which leaves 157. The note
        // about the missing values comes before the line about the characters, and the comparison
        // below holds the command to that order.
        const QString partial = "kennwerk-cli: note: 'IN': The file ends after the general settings; 157 of 158 values "
                                "would be the built-in defaults.";
        err = err.isEmpty() ? partial : partial + "\n" + err;
    }
    QCOMPARE(QString::fromUtf8(run.err.trimmed()), QString(err).replace(QStringLiteral("IN"), in));
    if (written == QStringLiteral("-")) {
        QVERIFY(!QFile::exists(out));
        return;
    }
    // Loads the output again instead of comparing bytes: this shows that the comment survives a
    // full round trip, and that replacing characters in the comment left the values alone.
    Capsule loaded;
    QString readBack;
    QCOMPARE(int(LoadProfileFile(loaded, readBack, out)), int(kProfileRecognised));
    QCOMPARE(readBack, written);
    QCOMPARE(loaded.GetDataFromCapsule(0, kParNominalVoltage), 960);
}

void TestCli::readingThatStopped_data()
{
    QTest::addColumn<QString>("command");
    QTest::addRow("dump") << "dump";
    QTest::addRow("convert to another file") << "convert";
    QTest::addRow("convert onto itself") << "convert in place";
}

void TestCli::readingThatStopped()
{
    QFETCH(QString, command);
    QTemporaryDir dir;

    // Line 19 ends the reading; the section and comment after it are never read.
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    profile.PutDataToCapsule(HiByte(SectionBaseId(2) + kSecMaxCurrent), LoByte(SectionBaseId(2) + kSecMaxCurrent), 333);
    // Splitting at the line feed leaves the carriage return on each line, so the lines put in
    // below must end in \r too. Joined again, the text has the same line ends as before.
    QList<QByteArray> lines = FormatProfileFile(profile, QStringLiteral("Kommentar")).split('\n');
    // Guards the index: should the layout of the file move, this fails with a clear message
    // instead of the test breaking some other line.
    QCOMPARE(lines[18], QByteArray("Batt_Temp_Ueber=55\r"));
    // 55.5e9999 lies far beyond what a double can hold, so the reading ends with "number too
    // large" instead of storing an infinity.
    lines[18] = "Batt_Temp_Ueber=55.5e9999\r";
    lines.insert(10, "[Abschnit 2]\r");
    const QByteArray content = lines.join('\n');
    const QString in = dir.filePath("stopped.pfl");
    writeFile(in, content);

    if (command == "dump") {
        const Run run = runCli({"dump", in, "--json"});
        // A dump of a file whose reading stopped still succeeds: it reports how far it got. The
        // comment is empty because it stands after the stop.
        QCOMPARE(run.exitCode, 0);
        const QJsonObject dump = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(dump.value("recognition").toInt(), 1);
        QCOMPARE(dump.value("stoppedAt").toObject(), (QJsonObject{{"line", 20}, {"reason", "number too large"}}));
        QCOMPARE(dump.value("ignoredLines").toArray(), (QJsonArray{QJsonObject{{"line", 11}, {"text", "[Abschnit 2]"}}}));
        QCOMPARE(dump.value("comment").toString(), QString());
        return;
    }
    const QString out = command == "convert" ? dir.filePath("out.pfl") : in;
    const Run run = runCli({"convert", in, "-o", out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("line 20 (number too large)"), run.err.constData());
    QCOMPARE(readFile(in), content);
    // In the in-place case the path naturally still exists, so absence can be asked for another
    // output alone.
    if (out != in)
        QVERIFY(!QFile::exists(out));
}

void TestCli::convertWritesOnlyRegularFiles_data()
{
    QTest::addColumn<bool>("fifoIsInput");
    QTest::addRow("fifo as output") << false;
    QTest::addRow("fifo as input") << true;
}

void TestCli::convertWritesOnlyRegularFiles()
{
    QFETCH(bool, fifoIsInput);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    const QString file = dir.filePath("p.pfl");
    // A fifo with no partner blocks a plain open for reading or writing. The command therefore has
    // to look at the kind of the file before it opens it, or this test would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeFile(file, FormatProfileFile(Capsule(), QString()));

    const Run run = fifoIsInput ? runCli({"convert", fifo, "-o", dir.filePath("out.pfl")}) : runCli({"convert", file, "-o", fifo});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("is not a regular file"), run.err.constData());
    QVERIFY(!QFile::exists(dir.filePath("out.pfl")));
    // lstat looks at the entry itself. A writer that puts a finished temporary file in place by
    // renaming would turn the fifo into a regular file, and this check would show it.
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

void TestCli::fileSizeLimitIsReported()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pfl");
    const QString out = dir.filePath("out.pfl");
    writeFile(in, FormatProfileFile(Capsule(), QString()));
    // The old content is the witness: after the failed write the output must still read "alt",
    // neither empty nor cut at the limit.
    writeFile(out, "alt");
    // As "ulimit -f 1" does, with the signal's default action, which ends a process that does not ignore it.
    const Run run = runCli({"convert", in, "-o", out}, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        // 1024 bytes are less than a whole profile file of about 5 kB, so the write breaks off
        // midway. With the signal ignored, the write fails with the error "File too large", which
        // the command can report; with the default action the process would die without a word.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(out.toUtf8() + ": File too large"), run.err.constData());
    QCOMPARE(readFile(out), QByteArray("alt"));
}

void TestCli::windowProgramIgnoresFileSizeSignal()
{
    // The window program saves with the same writer; it must not be ended by the signal either. Its
    // signal dispositions show in /proc while it runs.
    QTemporaryDir dir;
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.path());
    window.setProcessEnvironment(env);
    // An ignored signal stays ignored across exec. Were it already ignored where the tests run,
    // the window program would inherit that and the test would pass without the program doing
    // anything, so the child starts from the default action.
    window.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    window.start(QStringLiteral(KENNWERK_APP), QStringList());
    QVERIFY(window.waitForStarted(10000));
    // The checks below leave the function when they fail, so the guard ends the window program on
    // each way out. Waiting for its end lets it go before its temporary home folder is removed.
    const auto stop = qScopeGuard([&window] {
        window.kill();
        window.waitForFinished(5000);
    });
    // The kernel's mask holds signal n in bit n - 1. SIGXFSZ is 25 on common Linux platforms,
    // which gives bit 24, or 0x1000000.
    constexpr quint64 bit = quint64(1) << (SIGXFSZ - 1);
    // Reads the SigIgn line of the process's status, a hexadecimal mask after the seven characters
    // of its name. A file that cannot be opened or has no such line counts as "not ignored", so
    // the polling below goes on until its time is up.
    auto ignored = [&window] {
        QFile status(QStringLiteral("/proc/%1/status").arg(window.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigIgn:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0;
        }
        return false;
    };
    // Being started says nothing about how far the program's own start-up has come. The check is
    // repeated until the signal shows as ignored, for at most ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(ignored(), 10000);
}

void TestCli::usageErrors_data()
{
    // Exit code 2 means that the command line itself is wrong, and 1 that the command was
    // understood but failed. The rows expecting 1 name a file that does not exist: getting that
    // far proves that the arguments were accepted, also with an option in front of the command.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addRow("no command") << QStringList{} << 2;
    QTest::addRow("unknown command") << QStringList{"frobnicate"} << 2;
    QTest::addRow("dump without --json") << QStringList{"dump", "x.pfl"} << 2;
    QTest::addRow("dump without file") << QStringList{"dump", "--json"} << 2;
    QTest::addRow("convert without -o") << QStringList{"convert", "x.pfl"} << 2;
    QTest::addRow("-o without file") << QStringList{"convert", "x.pfl", "-o"} << 2;
    QTest::addRow("unknown option") << QStringList{"dump", "x.pfl", "--json", "--fast"} << 2;
    QTest::addRow("--replace-unencodable with dump") << QStringList{"dump", "x.pfl", "--json", "--replace-unencodable"} << 2;
    // An empty port used to open the default device and send it the login word.
    QTest::addRow("empty --port=") << QStringList{"info", "--port="} << 2;
    QTest::addRow("empty --login-word-file=") << QStringList{"info", "--login-word-file="} << 2;
    // The word after --port is itself an option and must not be taken as the name of a port.
    QTest::addRow("--port without a value") << QStringList{"info", "--port", "--quiet"} << 2;
    QTest::addRow("no connect tries") << QStringList{"info", "--connect-tries", "0"} << 2;
    QTest::addRow("sheet without -o") << QStringList{"sheet", "p.pfl"} << 2;
    QTest::addRow("--layout with another command") << QStringList{"info", "--layout", "l.json"} << 2;
    // The three time-out rows cover a number too small, one too large and text that merely begins
    // with a number. They also use both spellings, the value as a separate word and after "=".
    QTest::addRow("reply time-out too short") << QStringList{"info", "--reply-timeout", "49"} << 2;
    QTest::addRow("reply time-out too long") << QStringList{"info", "--reply-timeout=10001"} << 2;
    QTest::addRow("reply time-out not a number") << QStringList{"info", "--reply-timeout", "4s"} << 2;
    QTest::addRow("--json with a charger command") << QStringList{"info", "--json"} << 2;
    QTest::addRow("diff with one file") << QStringList{"diff", "a.pfl"} << 2;
    QTest::addRow("diff with three files") << QStringList{"diff", "a.pfl", "b.pfl", "c.pfl"} << 2;
    QTest::addRow("check without a file") << QStringList{"check", "--json"} << 2;
    // A record, a CSV row and an output line name them: one line each.
    QTest::addRow("operator with a line break") << QStringList{"station", "p.pfl", "--port", "x", "--operator", "Anna\nB"} << 2;
    QTest::addRow("station with a control character") << QStringList{"station", "p.pfl", "--port", "x", "--station", "EOL\x1b[2J"} << 2;
    QTest::addRow("options before the command") << QStringList{"--json", "dump", "/nonexistent/x.pfl"} << 1;
    QTest::addRow("missing input file") << QStringList{"dump", "/nonexistent/x.pfl", "--json"} << 1;
    QTest::addRow("help") << QStringList{"--help"} << 0;
    QTest::addRow("version") << QStringList{"--version"} << 0;
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    // The shape of the message is fixed: the first line names the program and the fault, the
    // second points to the help. A script or a person sees the reason without scrolling through
    // the usage text.
    if (exitCode == 2) {
        // One line saying what is wrong, then where to look: not the whole usage.
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().startsWith("kennwerk-cli: "));
        QCOMPARE(lines.last(), "see kennwerk-cli --help");
    }
    if (exitCode == 0 && args.contains("--help"))
        QVERIFY(run.out.contains("convert FILE -o OUT"));
    if (exitCode == 0 && args.contains("--version"))
        QVERIFY(run.out.startsWith("kennwerk-cli 2."));
}

void TestCli::badFileArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QString folder = m_dir.path();
    QTest::addRow("send: missing") << QStringList{"send", "/nonexistent/p.pfl"} << "'/nonexistent/p.pfl' not found";
    QTest::addRow("verify: a folder") << QStringList{"verify", folder} << QStringLiteral("'%1' is a folder").arg(folder);
    QTest::addRow("dump: a folder") << QStringList{"dump", folder, "--json"} << QStringLiteral("'%1' is a folder").arg(folder);
    QTest::addRow("receive: no such folder") << QStringList{"receive", "-o", "/nonexistent/p.pfl"}
                                             << "folder '/nonexistent' not found";
    QTest::addRow("receive: onto a folder") << QStringList{"receive", "-o", folder}
                                            << QStringLiteral("'%1' is a folder").arg(folder);
    // A file whose reading stopped would send (or compare) built-in defaults as the file's values.
    const QString stopped = m_dir.filePath("stopped.pfl");
    writeFile(stopped, "[Omvik Vovoviduzo]\r\n[Allgemeine Einstellungen]\r\nBatt_Temp_Ueber=55.5e9999\r\n");
    QTest::addRow("send: reading stopped") << QStringList{"send", stopped}
                                           << QStringLiteral("reading '%1' stopped at line 3").arg(stopped);
    QTest::addRow("verify: reading stopped") << QStringList{"verify", stopped}
                                             << QStringLiteral("reading '%1' stopped at line 3").arg(stopped);
}

void TestCli::badFileArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    // No port is given: the default device is never reached, since the files are checked first.
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(said.toUtf8()), run.err.constData());
    // Neither a serial port nor the general "valid Profile file" message may turn up: the command
    // has to give the reason that fits this path.
    QVERIFY(!run.err.contains("Serial port") && !run.err.contains("valid Profile file"));
}

// Connection > Serial port... in the window stores the device; the command line finds it there.
void TestCli::usesThePortChosenInTheWindow()
{
    QTemporaryDir dir;
    Simulator sim(dir);
    QVERIFY(sim.started);
    const QString config = dir.filePath("config");
    {
        // The braces matter: QSettings writes its file at the latest when it is destroyed, and the
        // command must find the device there when it starts.
        QSettings settings(config + "/Kennwerk/Kennwerk.conf", QSettings::IniFormat);
        settings.setValue("serial/device", sim.link);
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the command at the prepared settings and away from those of the user who runs the
    // tests. No --port is given, so a successful answer can come from the simulator alone if the
    // device was read from that file.
    env.insert("XDG_CONFIG_HOME", config);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KENNWERK_CLI), {"info", "--login-word-file", sim.word});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith("Charger type: ZLT 519\n"));
}

void TestCli::aChargerThatStopsAnsweringEndsTheSendInSeconds_data()
{
    // After the login come six identity gets and 164 gets of the backup, 170 in all, then the
    // download's start and 158 sets. So 60 falls into the backup, 250 into the send, about 80 sets
    // in, and 400 into the read-back. A change in the number of frames can move a row into another
    // step.
    QTest::addColumn<int>("silentAfter"); ///< frames after the login that the charger still answers
    QTest::addColumn<QString>("step");
    QTest::addRow("during the backup") << 60 << "backing up stopped";
    QTest::addRow("during the send") << 250 << "sending stopped";
    QTest::addRow("during the read-back") << 400 << "reading back stopped";
}

void TestCli::aChargerThatStopsAnsweringEndsTheSendInSeconds()
{
    // The port stays open and nothing at all comes back: noise brings bytes, silence none. Before, every
    // row left cost its tries in three rounds, and the read-back the same again (half an hour at 400 ms).
    QFETCH(int, silentAfter);
    QFETCH(QString, step);
    QTemporaryDir dir;
    // Silence is the hard case for a program that counts tries: no byte arrives and the port
    // reports no error. A fault that hangs up the line, as in sendBrokenOffSaysHowFarItGot, is
    // noticed at once.
    Simulator sim(dir, {"--fault", QStringLiteral("silent-after=%1").arg(silentAfter)});
    QVERIFY(sim.started);
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));
    QElapsedTimer took;
    took.start();
    const Run run = runCli(QStringList{"send", sent, "--backup", dir.filePath("data"), "-q"} + sim.options());
    // A bound on the whole command, including the steps before the silence. It lies far above what
    // a giving-up send needs and far below what trying each remaining row again would cost.
    QVERIFY2(took.elapsed() < 20'000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(step.toUtf8()) && run.err.contains(" stopped answering after "), run.err.constData());
    QVERIFY2(!run.err.contains("Restart required"), run.err.constData());
}

void TestCli::convertKeepsTheDeviceLine()
{
    // The line below the maker header names the charger that wrote the file; nothing reads it.
    QByteArray text = FormatProfileFile(Capsule(), QString());
    text.replace("\r\nZLT 519\r\n", "\r\nZLT 528\r\n");
    // Makes sure that the replacement found its text; otherwise the test would compare an
    // unchanged file and prove nothing.
    QVERIFY(text.contains("ZLT 528"));
    const QString in = m_dir.filePath("zlt528.pfl");
    const QString out = m_dir.filePath("zlt528-out.pfl");
    writeFile(in, text);
    QCOMPARE(runCli({"convert", in, "-o", out}).exitCode, 0);
    // The complete file is compared, so the foreign device name must be kept and nothing else may
    // change around it.
    QCOMPARE(readFile(out), text);
}

void TestCli::partialProfilesAreNotProgrammedByAccident_data()
{
    // The counts can be checked against each other: with 140 of 158 values missing, the general
    // settings hold 18; with 100 missing after section 2, 58 are there, so sections 1 and 2 hold
    // 40. A new value in the profile changes the numbers in these rows.
    QTest::addColumn<QString>("cut"); ///< where the whole file is cut: after the first match of this text
    QTest::addColumn<int>("extra");   ///< bytes after the match that stay
    QTest::addColumn<QString>("says"); ///< what check notes and send refuses with; empty: the file is whole
    QTest::addRow("at a section header") << "[Abschnitt 3]\r\n" << 0 << "The file ends after section 2; 100 of 158 values";
    QTest::addRow("inside a section's first key") << "[Abschnitt 3]\r\n" << 8 << "The file ends after section 2; 100 of 158 values";
    QTest::addRow("inside a value line") << "Max_Lade_Strom=" << 1 << "The file ends inside the value line";
    // The comment is the last part of the file. A cut inside it loses no value, so the send must
    // go through without --allow-partial.
    QTest::addRow("inside the comment") << "[Start Kommentar]\r\nPr" << 0 << "";
    QTest::addRow("partial by design") << "" << 0 << "The file ends after the general settings; 140 of 158 values";
}

void TestCli::partialProfilesAreNotProgrammedByAccident()
{
    QFETCH(QString, cut);
    QFETCH(int, extra);
    QFETCH(QString, says);
    QTemporaryDir dir;
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    const QByteArray whole = FormatProfileFile(profile, QStringLiteral("Prüfplatz 3"));
    QByteArray text = whole;
    if (cut.isEmpty()) {
        // Only the general settings, as a defneu.ini-like file sets what it means to set.
        text = whole.left(whole.indexOf("[Abschnitt 1]")) + "[Start Kommentar]\r\n[Ende Kommentar]\r\n";
    } else {
        const qsizetype at = whole.indexOf(cut.toLatin1());
        QVERIFY(at > 0);
        // Keeps the file up to the end of the match plus the extra bytes. With "Max_Lade_Strom="
        // and 1, the file ends after the first digit of a value, which still looks like a valid
        // number and could be wrong by a factor of ten.
        text = whole.left(at + cut.size() + extra);
    }
    const QString file = dir.filePath("cut.pfl");
    writeFile(file, text);

    const Run check = runCli({"check", file});
    // L3 is the finding for an incomplete profile. A whole file must not have it, though check may
    // still report other findings.
    QVERIFY2(says.isEmpty() ? !check.out.contains("L3 ") : check.out.contains(says.toUtf8()), check.out.constData());

    Simulator sim(dir);
    QVERIFY(sim.started);
    const Run send = runCli(QStringList{"send", file, "-q"} + sim.options());
    if (says.isEmpty()) {
        QCOMPARE(send.exitCode, 0);
        return;
    }
    // Refused before anything talks to the charger, also with -q: it keeps its own profile.
    QCOMPARE(send.exitCode, 1);
    QVERIFY2(send.err.contains(says.toUtf8()) && send.err.contains("--allow-partial"), send.err.constData());
    // The key with its "=" is 22 characters long, so 25 bytes take in "48" and the carriage return
    // too. With the \r in the pattern, a value that merely begins with 48 does not match.
    const QByteArray nominal = whole.mid(whole.indexOf("Batterie_Nennspannung="), 25);
    QVERIFY(!readFile(sim.dump).contains(nominal));
    // On purpose: sent, the missing values as the built-in defaults.
    const Run allowed = runCli(QStringList{"send", file, "--allow-partial", "-q"} + sim.options());
    QCOMPARE(allowed.exitCode, 0);
    // The refusal above and this send use the same file and the same simulator, so --allow-partial
    // alone makes the difference.
    QVERIFY2(readFile(sim.dump).contains(nominal), nominal.constData());
}

void TestCli::passedOverSettingsAreNamed_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("why");
    QTest::addRow("a blank before =") << QByteArray("Max_Netz_Strom=") << QByteArray("Max_Netz_Strom = ") << "a blank before “=”";
    QTest::addRow("the letter case") << QByteArray("Max_Netz_Strom=") << QByteArray("max_netz_strom=") << "the letter case; the key is “Max_Netz_Strom”";
    QTest::addRow("a leading blank") << QByteArray("Max_Netz_Strom=") << QByteArray(" Max_Netz_Strom=") << "a blank at the start of the line";
}

void TestCli::passedOverSettingsAreNamed()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, why);
    QByteArray text = FormatProfileFile(Capsule(), QString());
    const qsizetype at = text.indexOf(from);
    QVERIFY(at > 0);
    text.replace(at, from.size(), to);
    // The line number is one more than the line feeds before the key. The replacement starts at
    // that position and leaves the text before it alone, so counting afterwards gives the same
    // result.
    const int line = int(text.left(at).count('\n')) + 1;
    const QString file = m_dir.filePath("edited.pfl");
    writeFile(file, text);
    const QString note = QStringLiteral("Line %1 (“%2").arg(line).arg(QString::fromLatin1(to));
    // check, convert and a send name it; the reader's rules stay: the value is not taken.
    const Run check = runCli({"check", file});
    // The note quotes the line as it stands in the file, blanks and letter case included, because
    // the reason is often invisible in an editor.
    QVERIFY2(check.out.contains(("L4 note: " + note).toUtf8()) && check.out.contains(why.toUtf8()), check.out.constData());
    const Run convert = runCli({"convert", file, "-o", m_dir.filePath("converted.pfl")});
    QCOMPARE(convert.exitCode, 0);
    QVERIFY2(convert.err.contains(note.toUtf8()), convert.err.constData());
    QVERIFY(readFile(m_dir.filePath("converted.pfl")).contains("Max_Netz_Strom=")); // the default, written as the key is
}

void TestCli::talksToTheSimulatedCharger()
{
    QTemporaryDir dir;
    Simulator sim(dir);
    QVERIFY(sim.started);

    const Run info = runCli(QStringList{"info"} + sim.options(true));
    QCOMPARE(info.exitCode, 0);
    QCOMPARE(info.out, QByteArray("Charger type: ZLT 519\nSerial number: 23456\nProduction date: 23.01.2002\nFirmware version: 2.04\n"));
    QVERIFY(!info.out.contains("abcdefg") && !info.err.contains("abcdefg"));
    // The trace a technician sends with a fault report: every frame in hex, never the login word.
    const Run traced = runCli(QStringList{"-v", "info"} + sim.options(true));
    QCOMPARE(traced.exitCode, 0);
    QCOMPARE(traced.out, info.out);
    QVERIFY(traced.err.contains(" ms > <login>\n"));
    // In both frames the fifth byte equals the number of bytes, 8 and 0A for ten, and the byte
    // before the closing 03 is the sum of those before it: 02 + 42 + 01 + 08 = 4D. Anyone changing
    // an expected frame has to keep both in step.
    QVERIFY(traced.err.contains(" ms > 02 42 00 01 08 00 4D 03\n"));
    QVERIFY(traced.err.contains(" ms < 02 43 00 01 0A 00 09 00 59 03\n"));
    // The login word must not leak as text, nor as the hexadecimal bytes of the same letters.
    QVERIFY(!traced.err.contains("abcdefg") && !traced.err.contains("61 62 63 64 65 66 67"));

    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    // An id is handed over as high and low byte, because ids go beyond 255: the last one, 425, is
    // 1 and 169. Leaving out the split works for small ids and fails in the later sections.
    profile.PutDataToCapsule(HiByte(SectionBaseId(2) + kSecFirstCondition), LoByte(SectionBaseId(2) + kSecFirstCondition), 30);
    // The row after a condition's type is its value: raw 50 is 2.5, the number that the comparison
    // at the end of this test prints.
    profile.PutDataToCapsule(HiByte(SectionBaseId(2) + kSecFirstCondition + 1), LoByte(SectionBaseId(2) + kSecFirstCondition + 1), 50);
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));

    QCOMPARE(runCli(QStringList{"send", sent} + sim.options(true)).exitCode, 0);
    QCOMPARE(readFile(sim.dump), readFile(sent)); // the charger holds the file, row for row

    const QString received = dir.filePath("received.pfl");
    QCOMPARE(runCli(QStringList{"receive", "-o", received} + sim.options(true)).exitCode, 0);
    QCOMPARE(readFile(received), readFile(sent));
    QCOMPARE(runCli(QStringList{"verify", sent} + sim.options(true)).exitCode, 0);

    const QString other = dir.filePath("other.pfl");
    // The charger still holds the profile sent above, so a file of plain defaults must differ in
    // exactly what was changed: 72 against 48 for the nominal voltage, 0 against 2.5 for the
    // condition's value.
    writeFile(other, FormatProfileFile(Capsule(), QString()));
    const Run verify = runCli(QStringList{"verify", other} + sim.options(true));
    QCOMPARE(verify.exitCode, 1);
    QVERIFY(verify.out.contains("Batterie_Nennspannung\tsection -\tfile 72\tcharger 48"));
    QVERIFY(verify.out.contains("Wert_Vorwaerts_Bedingung_1\tsection 2\tfile 0\tcharger 2.5"));
}

void TestCli::refusedRowFailsTheCommand_data()
{
    QTest::addColumn<QString>("onFailure");
    // Both rows expect true. The column says what the charger holds after the failure, not what
    // the option's name suggests.
    QTest::addColumn<bool>("laterRowsSent");
    // The refused row is tried again at the end, after the rows behind it went out: abort then stops
    // nothing but it.
    QTest::addRow("abort") << "abort" << true;
    QTest::addRow("ignore") << "ignore" << true;
}

void TestCli::refusedRowFailsTheCommand()
{
    QFETCH(QString, onFailure);
    QFETCH(bool, laterRowsSent);
    QTemporaryDir dir;
    // Property 25 is Max_Netz_Strom, the name that both messages must give. Row 26 comes after it
    // in the send and shows whether the command went on past the refusal.
    Simulator sim(dir, {"--fault", "refuse=25"});
    QVERIFY(sim.started);
    Capsule profile;
    profile.PutDataToCapsule(0, 26, 1); // a row after the refused one
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));
    const Run run = runCli(QStringList{"send", sent, "--on-row-failure", onFailure} + sim.options());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains("Profile property 'Max_Netz_Strom' can't be sent"));
    QVERIFY(run.err.contains("These profile properties were not sent, the ZLT may hold a mixed profile: Max_Netz_Strom"));
    // Reads the simulator's dump with the ordinary profile loader, so the test sees what the
    // charger really stored and not what the command claims.
    Capsule onCharger;
    QString comment;
    QCOMPARE(LoadProfileFile(onCharger, comment, sim.dump), int(kProfileRecognised));
    QCOMPARE(onCharger.GetDataFromCapsule(0, 26) == 1, laterRowsSent);
}

void TestCli::rowsThatNeedARepair_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("note"); ///< on standard error; empty: no repair named
    const QString repaired = QStringLiteral("kennwerk-cli: note: repaired (sent again until the charger held them): ");
    // The faults differ in who can notice them. A try without an answer is seen at once and
    // repeated; a value that was stored wrong but acknowledged is found by the read-back alone.
    QTest::addRow("five tries lost, the next round gets through") << QStringList{"--fault", "ignore-first=25:5"}
                                                                 << QStringList() << 0 << repaired + "Max_Netz_Strom";
    QTest::addRow("stored wrong once, sent again after the read-back")
        << QStringList{"--fault", "misstore-once=26"} << QStringList() << 0 << repaired + "ZLT_Betriebsart";
    QTest::addRow("quiet") << QStringList{"--fault", "misstore-once=26"} << QStringList{"-q"} << 0 << QString();
    // Without the read-back the wrong value stays unseen, and the command cannot tell.
    QTest::addRow("no read-back") << QStringList{"--fault", "misstore-once=26"} << QStringList{"--no-verify"} << 0
                                  << QString();
    QTest::addRow("stored wrong every time") << QStringList{"--fault", "misstore=26"} << QStringList() << 1 << QString();
}

void TestCli::rowsThatNeedARepair()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, note);
    QTemporaryDir dir;
    Simulator sim(dir, faults);
    QVERIFY(sim.started);
    Capsule profile;
    profile.PutDataToCapsule(0, 25, 200);
    profile.PutDataToCapsule(0, 26, 1);
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));
    const Run run = runCli(QStringList{"send", sent} + options + sim.options());
    QCOMPARE(run.exitCode, exitCode);
    const QString err = QString::fromUtf8(run.err);
    if (note.isEmpty())
        QVERIFY2(!err.contains(QStringLiteral("repaired")), qPrintable(err));
    else
        QVERIFY2(err.contains(note), qPrintable(err));
    // Compares two truths, so the sentence is asked for in one direction and forbidden in the
    // other: it must appear after a successful read-back, and must not appear after a failure or
    // when --no-verify left the question open.
    QCOMPARE(run.out.contains("The charger holds the sent profile."), exitCode == 0 && !options.contains("--no-verify"));
}

void TestCli::infoNamesRowsNotReceived()
{
    QTemporaryDir dir;
    Simulator sim(dir, {"--fault", "ignore=3", "--fault", "ignore=6", "--firmware", "150"});
    QVERIFY(sim.started);
    const Run info = runCli(QStringList{"info"} + sim.options());
    QCOMPARE(info.exitCode, 1);
    // The table's placeholders (serial 23456, firmware 9.99) are not the charger's; nor is 1.50 judged
    // from a row that never came.
    QCOMPARE(info.out, QByteArray("Charger type: ZLT 519\nSerial number: not received\nProduction date: 23.01.2002\n"
                                  "Firmware version: not received\n"));
    QVERIFY2(info.err.contains("ZLT_Ser_Nr_LSB, ZLT_Firmware_Vers"), info.err.constData());
    QVERIFY(!info.err.contains("CAUTION"));
}

void TestCli::failedReceiveLeavesTheFile_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    // With "ignore" the command goes on past the missing row, yet the outcome is the same as after
    // a lost line: an incomplete profile is not written over a good one.
    QTest::addRow("a row not received, ignored") << QStringList{"--fault", "ignore=30"}
                                                 << QStringList{"--on-row-failure", "ignore"}
                                                 << "1 property not received: Batt_Temp_Derating";
    QTest::addRow("the charger hangs up") << QStringList{"--fault", "hang-up-after=60"} << QStringList{}
                                          << "the charger's line was closed";
}

void TestCli::failedReceiveLeavesTheFile()
{
    QFETCH(QStringList, faults);
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    QTemporaryDir dir;
    Simulator sim(dir, faults);
    QVERIFY(sim.started);
    const QString path = dir.filePath("kept.pfl");
    const QByteArray before = FormatProfileFile(Capsule(), QStringLiteral("the good file"));
    // The comment of this file is one that no received profile would have, so any write to the
    // path shows in the comparison.
    writeFile(path, before);

    const Run run = runCli(QStringList{"receive", "-o", path} + options + sim.options());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(readFile(path) == before, "a failed receive changed the file");
    QVERIFY2(run.err.contains(said.toUtf8()), run.err.constData());
    QVERIFY(run.err.contains("was not written"));
    // "Inappropriate ioctl" is the system's text for ENOTTY, a leftover of asking whether
    // something is a terminal. As the reason for a lost line it would mislead.
    QVERIFY(!run.err.contains("Inappropriate ioctl"));
    for (const QByteArray &line : run.err.split('\n')) {
        if (line.startsWith("Serial port"))
            QCOMPARE(line.count(sim.link.toUtf8()), 1); // the path once
    }
}

void TestCli::strayByteCostsOneTry()
{
    // Reply 29 answers a row whose reply holds a byte 3: a dirty buffer never recovered from it.
    QTemporaryDir dir;
    Simulator sim(dir, {"--fault", "stray-before=29"});
    QVERIFY(sim.started);
    const QString path = dir.filePath("received.pfl");
    const Run run = runCli(QStringList{"receive", "-o", path} + sim.options());
    QCOMPARE(run.exitCode, 0);
    // The simulator starts with the built-in defaults, so a receive that recovered fully gives the
    // default file. A stray byte taken as part of a value would show here.
    QCOMPARE(readFile(path), FormatProfileFile(Capsule(), QString()));
}

void TestCli::verifyKeepsUnreadRowsApart()
{
    QTemporaryDir dir;
    Simulator sim(dir, {"--fault", "ignore=30"});
    QVERIFY(sim.started);
    const QString file = dir.filePath("same.pfl");
    writeFile(file, FormatProfileFile(Capsule(), QString()));
    const Run run = runCli(QStringList{"verify", file, "--on-row-failure", "ignore"} + sim.options());
    QCOMPARE(run.exitCode, 1);
    // The row is listed with the file's value, but with "not read" in the charger's place.
    // Counting it as a difference, or printing 0 for it, would state something about the charger
    // that nobody knows.
    QVERIFY2(run.out.contains("Batt_Temp_Derating\tsection -\tfile ") && run.out.contains("\tcharger not read\t"),
             run.out.constData());
    QVERIFY(run.out.contains("1 property could not be read from the charger"));
    QVERIFY(!run.out.contains("differ"));
    QVERIFY(!run.out.contains("charger 0"));
}

void TestCli::connectTries_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addRow("default: one wake-up") << QStringList{} << 0;
    QTest::addRow("one try only") << QStringList{"--connect-tries", "1"} << 1;
}

void TestCli::connectTries()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    // A sleeping charger: it misses the four gets of the first login.
    QTemporaryDir dir;
    // Four unanswered gets use up the first login. The default goes on to a second one, which
    // finds the charger awake; with --connect-tries 1 there is none, and the message has to offer
    // the possible causes instead.
    Simulator sim(dir, {"--fault", "silent-first=4"});
    QVERIFY(sim.started);
    const Run run = runCli(QStringList{"info"} + options + sim.options());
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QVERIFY(run.out.startsWith("Charger type: ZLT 519"));
        QVERIFY(run.err.contains("waking the charger and trying again"));
    } else {
        for (const char *cause : {"no charger on this port", "switched off", "login word is wrong"})
            QVERIFY2(run.err.contains(cause), run.err.constData());
    }
}

void TestCli::lostLogoutAcknowledgementIsNoFailure()
{
    QTemporaryDir dir;
    // The ignored frame belongs to the logout, after the data has been received. The command
    // therefore keeps its exit code of 0 and merely mentions that the charger may already be
    // logged out.
    Simulator sim(dir, {"--fault", "ignore=0xF001"});
    QVERIFY(sim.started);
    const Run run = runCli(QStringList{"info"} + sim.options());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("may already have logged out"), run.err.constData());
}

void TestCli::portLockFollowsSymbolicLinks()
{
    // A slow charger keeps the send busy; the same device under its own name must be refused meanwhile,
    // also for root, whom the port's exclusive open does not stop.
    QTemporaryDir dir;
    Simulator sim(dir, {"--turnaround-ms", "15"});
    QVERIFY(sim.started);
    // The simulator offers its port under a link. Taking the link's target gives the second
    // command another name for the same device, so a lock made from the name as typed would let
    // both in.
    const QString device = QFileInfo(sim.link).symLinkTarget();
    QVERIFY(!device.isEmpty());
    const QString profile = dir.filePath("p.pfl");
    writeFile(profile, FormatProfileFile(Capsule(), QString()));

    QProcess send;
    send.start(QStringLiteral(KENNWERK_CLI), QStringList{"send", profile} + sim.options());
    QVERIFY(send.waitForStarted());
    // Gives the first command time to open and lock the port. With 15 ms per answer the 158 sets
    // alone take about 2.4 s, so the send is still at work after 700 ms; the state is checked
    // because the refusal below means nothing otherwise.
    QTest::qWait(700);
    QCOMPARE(send.state(), QProcess::Running);
    const Run second = runCli({"info", "--port", device, "--login-word-file", sim.word});
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.err.contains("already in use"), second.err.constData());
    // The refused command must not disturb the running one: the send has to end with success after
    // it.
    QVERIFY(send.waitForFinished(30000));
    QCOMPARE(send.exitCode(), 0);
}

void TestCli::sheetIsThePrintedSheetOfTheProfile()
{
    QTemporaryDir dir;
    Simulator sim(dir, {"--type-digit", "3", "--serial-lsb", "4711"});
    QVERIFY(sim.started);
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    QStringList comment;
    // Sixty lines are more than the first page has room for, so the test covers the page break,
    // and the tab in each line covers the handling of control characters in the comment.
    for (int i = 1; i <= 60; ++i)
        comment << QStringLiteral("Note line %1\tchecked").arg(i);
    const QString file = dir.filePath("bench profile.pfl");
    writeFile(file, FormatProfileFile(profile, comment.join("\r\n") + "\r\n"));
    const QString pdf = dir.filePath("ZLT513-4711.pdf");
    const QString layout = dir.filePath("layout.json");

    const Run run = runCli(QStringList{"sheet", file, "-o", pdf, "--layout", layout} + sim.options());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, pdf.toUtf8() + '\n');
    QVERIFY(readFile(pdf).startsWith("%PDF-"));
    // Into a folder: named by the charger's type and serial number.
    QVERIFY(QDir(dir.path()).mkdir("sheets"));
    const Run intoFolder = runCli(QStringList{"sheet", file, "-o", dir.filePath("sheets")} + sim.options());
    QCOMPARE(intoFolder.exitCode, 0);
    QCOMPARE(intoFolder.out, dir.filePath("sheets/ZLT513-4711.pdf").toUtf8() + '\n');
    QVERIFY(readFile(dir.filePath("sheets/ZLT513-4711.pdf")).startsWith("%PDF-"));

    // The layout is what the sheet prints for this profile with the charger's identity, on a page and
    // with line heights as the PDF reported them.
    const QJsonObject json = QJsonDocument::fromJson(readFile(layout)).object();
    Capsule expected;
    QString expectedComment;
    QCOMPARE(LoadProfileFile(expected, expectedComment, file), kProfileRecognised);
    // A profile file does not know the charger it goes to. The sheet takes type, serial number and
    // firmware from the charger, so the expected capsule gets the simulator's values; raw 204 is
    // version 2.04.
    for (auto [id, value] : std::initializer_list<std::pair<int, int>>{{kParTypeLastDigit, 3}, {kParSerialLsb, 4711}, {kParFirmwareVersion, 204}})
        expected.PutDataToCapsule(0, id, value);
    // The positions depend on the fonts of the machine. Page height and line heights are therefore
    // taken from the layout that the command wrote, and the recording printer then breaks lines
    // and pages as the PDF did.
    RecordingPrinter recording;
    recording.setPageHeight(json["pageHeight"].toDouble());
    for (const QJsonValue &h : json["lineHeights"].toArray())
        recording.setLineHeight(h["size"].toInt(), h["bold"].toBool(), h["twips"].toDouble());
    QVERIFY(PrintDataSheet(recording, expected, expectedComment, "bench profile.pfl", QLocale()));
    const QJsonArray items = json["items"].toArray();
    // The sizes have to agree before the loop, which uses one index for both lists.
    QCOMPARE(items.size(), recording.items().size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items[i].toObject();
        const PrintedItem &want = recording.items()[i];
        QCOMPARE(item["text"].toString(), want.text);
        QCOMPARE(item["page"].toInt(), want.page);
        // The positions are computed as floating-point numbers and pass through JSON, so they are
        // compared with a tolerance of less than 1 and not for equality.
        QVERIFY2(qAbs(item["x"].toDouble() - want.x) < 1 && qAbs(item["y"].toDouble() - want.y) < 1, qPrintable(want.text));
        QCOMPARE(item["size"].toInt(), want.size);
        QCOMPARE(item["bold"].toBool(), want.bold);
    }
    QVERIFY(recording.pageCount() >= 2); // sixty notes lines do not fit on the first page

    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    // pdftotext is a tool from outside. Without it the test ends as skipped, after the checks of
    // the layout, the file names and the PDF header have already been made.
    if (!text.waitForFinished(10000) || text.exitCode() != 0)
        QSKIP("pdftotext is not installed");
    const QByteArray words = text.readAllStandardOutput();
    for (const char *expectedText : {"OMVIK ZLT5 Individual Specifications", "ZLT 513", "4711", "Note line 60"})
        QVERIFY2(words.contains(expectedText), expectedText);
}

void TestCli::sheetNeedsTheWholeIdentity()
{
    QTemporaryDir dir;
    Simulator sim(dir, {"--fault", "ignore=3"});
    QVERIFY(sim.started);
    const QString file = dir.filePath("p.pfl");
    writeFile(file, FormatProfileFile(Capsule(), QString()));
    const QString pdf = dir.filePath("sheet.pdf");
    // An existing sheet must survive: the command has to know the charger's whole identity before
    // it touches the output.
    writeFile(pdf, "an older sheet");
    const Run run = runCli(QStringList{"sheet", file, "-o", pdf} + sim.options());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("no sheet written: the charger did not send ZLT_Ser_Nr_LSB"), run.err.constData());
    QCOMPARE(readFile(pdf), QByteArray("an older sheet"));
}

void TestCli::sheetsOfChargersSharingASerialNumber()
{
    // Both chargers print as ZLT 519, serial number 23456; in one folder, neither sheet replaces the other.
    QTemporaryDir dir;
    const QString file = dir.filePath("p.pfl");
    writeFile(file, FormatProfileFile(Capsule(), QString()));
    const QString sheets = dir.filePath("sheets");
    QVERIFY(QDir().mkdir(sheets));
    QByteArray first;
    // The high word of the serial number is the one thing that differs between the two chargers.
    // It does not show in the printed number, so the file name has to tell them apart: no suffix
    // for 0, "-hi1" for 1.
    for (const char *msb : {"0", "1"}) {
        // Declared inside the loop, so each charger gets a fresh simulator. The folder stands
        // before the simulator because C++ destroys in reverse order: the process goes first, then
        // the folder it works in. The other tests keep the same order.
        QTemporaryDir simFolder;
        Simulator sim(simFolder, {"--serial-msb", msb});
        QVERIFY(sim.started);
        const QString layout = dir.filePath(QStringLiteral("layout-%1.json").arg(msb));
        const Run run = runCli(QStringList{"sheet", file, "-o", sheets, "--layout", layout} + sim.options());
        QCOMPARE(run.exitCode, 0);
        // Comparing with a QByteArray compares the text. Comparing two char pointers would compare
        // addresses.
        const QString pdf = sheets + (msb == QByteArray("0") ? "/ZLT519-23456.pdf" : "/ZLT519-23456-hi1.pdf");
        QCOMPARE(run.out, pdf.toUtf8() + '\n');
        // Keeps the first charger's sheet as it was before the second one was printed. The
        // comparison after the loop then proves that the second run left it alone.
        if (first.isEmpty())
            first = readFile(pdf);
        // The sheet prints the serial number as before.
        QVERIFY(readFile(layout).contains("\"text\": \"23456\""));
    }
    // The list is sorted by name, and "-" comes before "." in the character table, so the name
    // with the suffix stands first.
    QCOMPARE(QDir(sheets).entryList(QDir::Files), (QStringList{"ZLT519-23456-hi1.pdf", "ZLT519-23456.pdf"}));
    QCOMPARE(readFile(sheets + "/ZLT519-23456.pdf"), first);

    // Without the high word the charger's name is unknown: no sheet into the folder, one to a named file.
    QTemporaryDir simFolder;
    Simulator sim(simFolder, {"--fault", "ignore=2"});
    QVERIFY(sim.started);
    const Run intoFolder = runCli(QStringList{"sheet", file, "-o", sheets} + sim.options());
    QCOMPARE(intoFolder.exitCode, 1);
    QVERIFY2(intoFolder.err.contains("the charger did not send ZLT_Ser_Nr_MSB"), intoFolder.err.constData());
    QCOMPARE(QDir(sheets).entryList(QDir::Files).size(), 2);
    // With a file named by the user the missing high word does no harm: it is needed for the name
    // in a folder, not for the sheet itself. The low word is needed on the sheet, which is why
    // sheetNeedsTheWholeIdentity expects a failure without it.
    QCOMPARE(runCli(QStringList{"sheet", file, "-o", dir.filePath("named.pdf")} + sim.options()).exitCode, 0);
}

namespace {

/// (property id, raw value) pairs, applied in order with PutDataToCapsule.
using RawValues = QList<std::pair<int, int>>;

/// A profile file of the built-in profile with values changed.
QByteArray profileFile(const RawValues &values, const QString &comment = QStringLiteral("comment\r\n"))
{
    Capsule capsule;
    for (const auto &[id, raw] : values)
        capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw);
    return FormatProfileFile(capsule, comment);
}

} // namespace

void TestCli::diffExitCodes_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("exitCode");
    // Empty means that the stream must be empty, not that it is left unchecked. Each row therefore
    // also proves that differences go to standard output, and notes and errors to standard error.
    QTest::addColumn<QByteArray>("out"); ///< contained in standard output; empty: nothing printed there
    QTest::addColumn<QByteArray>("err"); ///< contained in standard error; empty: nothing printed there

    // The exit codes follow the habit of diff: 0 for the same values, 1 for differences, 2 when a
    // file could not be compared. A comment that differs is a note and leaves the code at 0.
    QTest::addRow("same") << "base.pfl" << "base.pfl" << 0 << QByteArray() << QByteArray();
    QTest::addRow("one value differs") << "base.pfl" << "48V.pfl" << 1
                                       << QByteArray("Batterie_Nennspannung\tsection -\tA 72\tB 48\tV\tNominal battery "
                                                     "voltage [V]\n1 property differs\n")
                                       << QByteArray();
    // Enumerated values by their names, never by their codes.
    QTest::addRow("operation mode") << "base.pfl" << "booster.pfl" << 1
                                    << QByteArray("ZLT_Betriebsart\tsection -\tA Auto\tB Booster\t\tZLT operation mode\n")
                                    << QByteArray();
    QTest::addRow("condition type") << "base.pfl" << "voltage-condition.pfl" << 1
                                    << QByteArray("Typ_Vorwaerts_Bedingung_1\tsection 2\tA none\tB Charging voltage above\t\t"
                                                  "Section 2: Condition 1: type\n")
                                    << QByteArray();
    QTest::addRow("sensors") << "base.pfl" << "sensors.pfl" << 1
                             << QByteArray("Anz_Aktive_Temperatursensoren\tsection -\tA #1\tB #1, #3\t\t")
                             << QByteArray();
    QTest::addRow("comment only") << "base.pfl" << "other-comment.pfl" << 0 << QByteArray()
                                  << QByteArray("note: the comments differ");
    QTest::addRow("missing file") << "base.pfl" << "missing.pfl" << 2 << QByteArray() << QByteArray("not found");
    QTest::addRow("not a profile file") << "notes.pfl" << "base.pfl" << 2 << QByteArray()
                                        << QByteArray("is not a valid Profile file");
    // Rows after the stop would be the defaults, and compare as the file's.
    QTest::addRow("reading stopped") << "base.pfl" << "stopped.pfl" << 2 << QByteArray() << QByteArray("stopped at line 3");
}

void TestCli::diffExitCodes()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // All files are written again for each row, since the rows pick two of them by name.
    // missing.pfl is left out on purpose, and no other test may create it in the shared folder.
    writeFile(m_dir.filePath("base.pfl"), profileFile({}));
    writeFile(m_dir.filePath("48V.pfl"), profileFile({{kParNominalVoltage, 960}}));
    writeFile(m_dir.filePath("other-comment.pfl"), profileFile({}, QStringLiteral("another\r\n")));
    writeFile(m_dir.filePath("booster.pfl"), profileFile({{kParOperationMode, 1}}));
    writeFile(m_dir.filePath("voltage-condition.pfl"), profileFile({{ConditionTypeId(2, 1), kCondVoltageAbove}}));
    // The digits of 101 are flags for the sensors: the ones in the first and third place show as
    // "#1, #3".
    writeFile(m_dir.filePath("sensors.pfl"), profileFile({{kParTempSensors, 101}}));
    writeFile(m_dir.filePath("notes.pfl"), "[Allgemeine Einstellungen]\r\nBatterie_Nennspannung=48\r\n");
    writeFile(m_dir.filePath("stopped.pfl"), "[Omvik Vovoviduzo]\r\n[Allgemeine Einstellungen]\r\nBatt_Temp_Ueber=55.5e9999\r\n");

    const Run run = runCli({"diff", m_dir.filePath(a), m_dir.filePath(b)});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.contains(out), run.out.constData());
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err), run.err.constData());
}

void TestCli::diffJson()
{
    const QString a = m_dir.filePath("a.pfl");
    const QString b = m_dir.filePath("b.pfl");
    // Raw 535 divided by the scale of 20 is 26.75, a value with decimals, so the test sees that
    // JSON gets the number itself and not its raw form. The defaults in the other file give 0.
    writeFile(a, profileFile({{SectionBaseId(2) + kSecMaxCurrent, 535}}));
    writeFile(b, profileFile({}, QStringLiteral("another\r\n")));
    const Run run = runCli({"diff", "--json", a, b});
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value("differences").toArray(),
             (QJsonArray{QJsonObject{{"id", 152}, {"key", "Max_Lade_Strom"}, {"section", 2},
                                     {"caption", "Section 2: Maximum charging current [A]"}, {"unit", "A"},
                                     {"a", 26.75}, {"b", 0}}}));
    QCOMPARE(json.value("commentDiffers"), QJsonValue(true));
    QVERIFY(run.err.contains("note: the comments differ"));
}

void TestCli::checkExitCodes_data()
{
    QTest::addColumn<RawValues>("values");
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("rules");

    // Section 1 charges at up to 20 A and 84 V, below the 90 V shutdown; the others are unused.
    const RawValues clean{{SectionBaseId(1) + kSecMaxCurrent, 400}, {SectionBaseId(1) + kSecMaxVoltage, 1680}};
    QTest::addRow("no findings") << clean << true << 0 << QStringList{};
    QTest::addRow("a note only") << clean + RawValues{{SectionBaseId(3) + kSecMaxCurrent, 100}} << true << 0
                                 << QStringList{"C7"};
    // The added pair names the same id as the one in clean and comes later, so 1800 replaces 1680.
    // That is 90 V, no longer below the shutdown, and C1 is reported. A note such as C7 leaves the
    // exit code at 0, a warning raises it to 1.
    QTest::addRow("a warning") << clean + RawValues{{SectionBaseId(1) + kSecMaxVoltage, 1800}} << true << 1
                               << QStringList{"C1"};
    QTest::addRow("a warning as text") << clean + RawValues{{SectionBaseId(1) + kSecMaxVoltage, 1800}} << false << 1
                                       << QStringList{"C1"};
}

void TestCli::checkExitCodes()
{
    QFETCH(RawValues, values);
    QFETCH(bool, json);
    QFETCH(int, exitCode);
    QFETCH(QStringList, rules);
    const QString path = m_dir.filePath("checked.pfl");
    writeFile(path, profileFile(values));
    const Run run = runCli(json ? QStringList{"check", path, "--json"} : QStringList{"check", path});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QStringList found;
    if (json) {
        QJsonParseError error;
        const QJsonArray findings = QJsonDocument::fromJson(run.out, &error).object().value("findings").toArray();
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (const QJsonValue &f : findings) {
            found << f.toObject().value("rule").toString();
            QVERIFY(!f.toObject().value("text").toString().isEmpty());
        }
        // Id 103 is the maximum charging voltage of section 1, the value this row changed. The
        // finding names it together with 35, so that a program can point at both sides of the
        // conflict.
        if (rules == QStringList{"C1"})
            QCOMPARE(findings.first().toObject().value("ids").toArray(), (QJsonArray{103, 35}));
    } else {
        // In the text form each finding is one line that begins with its rule, so the word before
        // the first blank is comparable with the "rule" of the JSON form. The last line end leaves
        // an empty piece, which is skipped.
        for (const QByteArray &line : run.out.split('\n')) {
            if (!line.isEmpty())
                found << QString::fromUtf8(line.left(line.indexOf(' ')));
        }
        QVERIFY2(run.out.startsWith("C1 warning: Section 1: the maximum charging voltage 90 V"), run.out.constData());
    }
    QCOMPARE(found, rules);
}

void TestCli::checkRefusesAnUnreadableFile()
{
    const Run run = runCli({"check", m_dir.filePath("missing.pfl")});
    // Exit code 1 already means "findings at warning level", so a file that cannot be read needs
    // another code. A script can then tell a bad profile from a failed check.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("not found"), run.err.constData());
}

namespace {

/// Makes at path a file of kind that no command can read; path changes where the kind is a fixed one.
void makeInput(const QString &kind, QString &path)
{
    const QByteArray profile = FormatProfileFile(Capsule(), QString());
    if (kind == "fifo") {
        // A QCOMPARE that fails in here marks the test as failed but returns from this helper
        // alone; the calling test still runs on.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "device") {
        path = "/dev/null";
    } else if (kind == "over 1 MiB") {
        // As many spaces as the limit allows, on top of a valid profile: the file is too large by
        // the size of the profile, while its beginning would read well.
        writeFile(path, profile + QByteArray(kProfileMaxFileBytes, ' '));
    } else if (kind == "symbolic link loop") {
        // The link points to its own file name within the same folder, so following it never ends
        // and the system gives up with an error.
        QCOMPARE(::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(), QFile::encodeName(path).constData()), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "UTF-16") {
        const QString text = QString::fromLatin1(profile);
        // FF FE is the byte-order mark of little-endian UTF-16. utf16() gives the units in the
        // byte order of the machine, so mark and text agree on little-endian hardware; each unit
        // takes two bytes.
        writeFile(path, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    } else {
        // Nothing is made for "missing". The comparison catches a misspelt kind, which would
        // otherwise pass silently as a missing file.
        QCOMPARE(kind, QString("missing"));
    }
}

} // namespace

// Every command that reads a profile file gives one reason for one file, before it does anything else.
void TestCli::inputsThatCannotBeRead_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); ///< all of standard error; PATH stands for the file's path

    const QList<std::pair<const char *, QString>> inputs{
        {"fifo", "kennwerk-cli: 'PATH' is not a regular file\n"},
        {"device", "kennwerk-cli: 'PATH' is not a regular file\n"},
        {"over 1 MiB", "kennwerk-cli: 'PATH' is larger than 1048576 bytes (a profile file is about 5 kB)\n"},
        {"symbolic link loop", "kennwerk-cli: 'PATH' cannot be read: Too many levels of symbolic links\n"},
        {"missing", "kennwerk-cli: 'PATH' not found\n"},
        {"folder", "kennwerk-cli: 'PATH' is a folder\n"},
        {"UTF-16", "'PATH' is not a valid Profile file\n\nThe file is saved as UTF-16. Save it in the editor as UTF-8 "
                   "or Windows-1252 (ANSI), then load it again.\n"},
    };
    const QList<std::pair<const char *, int>> commands{{"dump", 1}, {"convert", 1}, {"check", 2}, {"diff", 2}, {"send", 1}};
    // Seven inputs for each of five commands give 35 rows. The text depends on the input alone and
    // the exit code on the command alone: 2 for check and diff, where 1 already has a meaning of
    // its own.
    for (const auto &[command, exitCode] : commands) {
        for (const auto &[input, said] : inputs)
            QTest::addRow("%s: %s", command, input) << input << command << exitCode << said;
    }
}

void TestCli::inputsThatCannotBeRead()
{
    QFETCH(QString, input);
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QString path = dir.filePath("input.pfl");
    makeInput(input, path);
    const QString good = dir.filePath("good.pfl");
    writeFile(good, FormatProfileFile(Capsule(), QString()));
    const QString out = dir.filePath("out.pfl");

    QStringList args{command};
    if (command == "dump")
        args << path << "--json";
    else if (command == "convert")
        args << path << "-o" << out;
    else if (command == "diff")
        args << good << path;
    else if (command == "send")
        args << path << "--port" << dir.filePath("no-port"); // reached only after the file was read
    else
        args << path;
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    // The complete text is compared, so a second message, for instance about the port that does
    // not exist, would fail the row. That is how the order "file first, then port" is checked for
    // send.
    QCOMPARE(QString::fromUtf8(run.err), QString(said).replace("PATH", path));
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFileInfo::exists(out));
}

// A header that is none of a profile file's, and an end without a line end, are notes: check lists them
// among its findings, the other commands say them on standard error unless -q, and go on.
void TestCli::readingNotes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("args"); ///< FILE and OUT stand for the paths
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("notes"); ///< check: the findings' lines; others: the note lines on standard error

    // The unknown header stands right before a real one: no value moves, so nothing else is found.
    const QByteArray clean = profileFile({{SectionBaseId(1) + kSecMaxCurrent, 400}, {SectionBaseId(1) + kSecMaxVoltage, 1680}});
    QList<QByteArray> lines = clean.split('\n');
    const qsizetype at = lines.indexOf("[Abschnitt 2]\r");
    QVERIFY(at > 0);
    // Goes in at the index of "[Abschnitt 2]", so it becomes line at + 1, counted from 1. The
    // values of section 1 stand before it and the next real header right after it.
    lines.insert(at, "[Abschnit 9]\r");
    const QByteArray withHeader = lines.join('\n');
    QVERIFY(clean.endsWith("\r\n"));
    // Takes away the last CR LF and nothing else. The file is still complete, but the reader
    // cannot tell that, which is why the note says "may have been cut off".
    const QByteArray cut = clean.chopped(2);
    const QByteArray both = withHeader.chopped(2);

    const QString header = QStringLiteral("Line %1: \"[Abschnit 9]\" is no header of a profile file. The values after it "
                                          "count for the section before it.").arg(at + 1);
    const QString cutOff = "The file ends without a line end: it may have been cut off, and values at its end may be missing.";
    const QString note = "kennwerk-cli: note: 'FILE': ";

    const QStringList check{"check", "FILE"};
    QTest::addRow("check: neither") << clean << check << 0 << QStringList{};
    QTest::addRow("check: unknown header") << withHeader << check << 0 << QStringList{"L1 note: " + header};
    QTest::addRow("check: cut off") << cut << check << 0 << QStringList{"L2 note: " + cutOff};
    QTest::addRow("check: both") << both << check << 0 << QStringList{"L1 note: " + header, "L2 note: " + cutOff};
    QTest::addRow("check --json: both") << both << QStringList{"check", "FILE", "--json"} << 0
                                        << QStringList{"L1 note: " + header, "L2 note: " + cutOff};
    // The findings are check's result, which -q leaves alone.
    QTest::addRow("check -q: both") << both << QStringList{"-q", "check", "FILE"} << 0
                                    << QStringList{"L1 note: " + header, "L2 note: " + cutOff};

    const QStringList convert{"convert", "FILE", "-o", "OUT"};
    QTest::addRow("convert: neither") << clean << convert << 0 << QStringList{};
    QTest::addRow("convert: unknown header") << withHeader << convert << 0 << QStringList{note + header};
    QTest::addRow("convert: cut off") << cut << convert << 0 << QStringList{note + cutOff};
    QTest::addRow("convert: both") << both << convert << 0 << QStringList{note + header, note + cutOff};
    QTest::addRow("convert -q: both") << both << QStringList{"convert", "FILE", "-o", "OUT", "--quiet"} << 0 << QStringList{};

    QTest::addRow("diff: both") << both << QStringList{"diff", "FILE", "CLEAN"} << 0 << QStringList{note + header, note + cutOff};
    QTest::addRow("diff -q: both") << both << QStringList{"-q", "diff", "FILE", "CLEAN"} << 0 << QStringList{};
    // Said before anything talks to the charger (here a port that is not there).
    QTest::addRow("send: both") << both << QStringList{"send", "FILE", "--port", "/nonexistent/port"} << 1
                                << QStringList{note + header, note + cutOff};
    QTest::addRow("send -q: both") << both << QStringList{"send", "FILE", "-q", "--port", "/nonexistent/port"} << 1
                                   << QStringList{};
}

void TestCli::readingNotes()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, notes);
    QTemporaryDir dir;
    const QString file = dir.filePath("read.pfl");
    const QString out = dir.filePath("out.pfl");
    const QString clean = dir.filePath("clean.pfl");
    writeFile(file, content);
    writeFile(clean, profileFile({{SectionBaseId(1) + kSecMaxCurrent, 400}, {SectionBaseId(1) + kSecMaxVoltage, 1680}}));
    // The anchors replace an argument only when it is the whole placeholder. Temporary folder
    // names have random letters, so a path put in by the first line could otherwise be changed by
    // the second.
    args.replaceInStrings(QRegularExpression("^FILE$"), file);
    args.replaceInStrings(QRegularExpression("^OUT$"), out);
    args.replaceInStrings(QRegularExpression("^CLEAN$"), clean);
    notes.replaceInStrings("FILE", file);

    const Run run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QStringList found;
    if (args.contains("check")) {
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        if (args.contains("--json")) {
            const QJsonArray findings = QJsonDocument::fromJson(run.out).object().value("findings").toArray();
            for (const QJsonValue &value : findings) {
                const QJsonObject finding = value.toObject();
                QCOMPARE(finding.value("severity").toString(), QString("note"));
                // Puts the parts of the JSON finding together as the text form prints them, so one
                // list of expected lines serves both forms.
                found << finding.value("rule").toString() + " note: " + finding.value("text").toString();
            }
            // The line of the header, for a script that points at it.
            const QRegularExpressionMatch line = QRegularExpression("^L1 note: Line (\\d+):").match(notes.first());
            QVERIFY(line.hasMatch());
            QCOMPARE(findings.first().toObject().value("line").toInt(), line.captured(1).toInt());
            // The missing line end concerns the whole file, so its finding has no "line". Leaving
            // the key out keeps a script from jumping to a line that means nothing.
            QVERIFY(!findings.last().toObject().contains("line"));
        } else {
            found = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
        }
    } else {
        for (const QString &line : QString::fromUtf8(run.err).split('\n')) {
            if (line.startsWith("kennwerk-cli: note:"))
                found << line;
        }
        if (args.contains("convert"))
            QVERIFY(QFileInfo::exists(out)); // the notes are no failure
    }
    QCOMPARE(found, notes);
}

// Settings that cannot be read are said once by the commands that read them; the command then uses the
// serial device it names. -q keeps the warning: the port may not be the one the user chose.
void TestCli::unreadableSettings_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said"); ///< the warning's reason and device; empty: no warning

    // The profile does not exist, so each of these commands fails before a port is opened. The
    // warning can be checked without a charger, and no real device of the machine is touched.
    const QStringList send{"send", "/nonexistent/p.pfl"};
    const QString folder = "it is a folder); the serial device is /dev/ttyS0";
    QTest::addRow("folder: send") << "folder" << send << folder;
    QTest::addRow("folder: send -q") << "folder" << QStringList{"-q", "send", "/nonexistent/p.pfl"} << folder;
    QTest::addRow("folder: receive") << "folder" << QStringList{"receive", "-o", "/nonexistent/p.pfl"} << folder;
    // With --port the device is already known, so the settings are not needed and no warning may
    // appear, even though the file is just as unreadable.
    QTest::addRow("folder: send --port") << "folder" << QStringList{"send", "/nonexistent/p.pfl", "--port", "/dev/ttyS9"}
                                         << QString();
    QTest::addRow("folder: check reads no settings") << "folder" << QStringList{"check", "/nonexistent/p.pfl"} << QString();
    QTest::addRow("link loop: send") << "link loop" << send << "Too many levels of symbolic links); the serial device is /dev/ttyS0";
    // Read by QSettings as an empty file, without a word of it.
    QTest::addRow("device: send") << "device" << send << "it is not a regular file); the serial device is /dev/ttyS0";
    // Read as far as it went: the device stored before the fault is the one used, and named.
    QTest::addRow("not in the format: send") << "not in the format" << send
                                             << "its content is not in the format of a settings file); the serial device is /dev/ttyX";
    // A fifo would hold the first read of the settings for ever: left alone, and said.
    QTest::addRow("fifo: send") << "fifo" << send << "it is not a regular file); the serial device is /dev/ttyS0";
    QTest::addRow("random bytes: send") << "random bytes" << send
                                        << "its content is not in the format of a settings file); the serial device is /dev/ttyS0";
    QTest::addRow("readable: send") << "readable" << send << QString();
    QTest::addRow("none: send") << "none" << send << QString();
}

void TestCli::unreadableSettings()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString config = dir.filePath("config");
    const QString file = config + "/Kennwerk/Kennwerk.conf";
    QVERIFY(QDir().mkpath(config + "/Kennwerk"));
    // For "none" no branch applies and the folder stays empty: a missing settings file is normal
    // and must not be warned about. The link loop uses a relative target, the file's own name, so
    // it resolves back to itself.
    if (settings == "folder")
        QVERIFY(QDir().mkdir(file));
    else if (settings == "link loop")
        QCOMPARE(::symlink("Kennwerk.conf", QFile::encodeName(file).constData()), 0);
    else if (settings == "device")
        QCOMPARE(::symlink("/dev/null", QFile::encodeName(file).constData()), 0);
    else if (settings == "not in the format")
        writeFile(file, "[serial]\ndevice=/dev/ttyX\n[unclosed\n");
    else if (settings == "readable")
        writeFile(file, "[serial]\ndevice=/dev/ttyX\n");
    else if (settings == "fifo")
        QCOMPARE(QProcess::execute("mkfifo", {file}), 0);
    else if (settings == "random bytes")
        writeFile(file, QByteArray("\x8f\x00\xfe=\x01\xc3(", 7).repeated(400));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config);

    const Run run = runCli(args, {}, {}, environment);
    QCOMPARE(run.exitCode, args.contains("check") ? 2 : 1);
    // The opening bracket ends the common part. The expected text of a row begins with the reason,
    // closes the bracket and goes on to the device, so reason and device are checked together.
    const QByteArray warning = "kennwerk-cli: warning: the settings file '" + file.toUtf8() + "' could not be read (";
    // Counts instead of searching: the command may need the settings in several places, and the
    // warning must still be said once.
    QCOMPARE(run.err.count(warning), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty())
        QVERIFY2(run.err.contains(warning + said.toUtf8() + " (give another with --port DEVICE)\n"), run.err.constData());
}

void TestCli::sendWithBackupAndReadBack()
{
    QTemporaryDir dir;
    Simulator sim(dir);
    QVERIFY(sim.started);
    const QString before = dir.filePath("before.pfl");
    // Fetches the charger's profile before the send. The backup made during the send has to equal
    // this file, which it could not if it were taken after the first value was written.
    QCOMPARE(runCli(QStringList{"receive", "-o", before} + sim.options()).exitCode, 0);
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));
    const QString data = dir.filePath("data");

    const Run run = runCli(QStringList{"send", sent, "--verify", "--backup", data} + sim.options());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.endsWith("The charger holds the sent profile.\n"), run.out.constData());
    // The backup goes into a folder named by the charger's type and serial number, below "backups"
    // in the folder given. The file's own name is not fixed here; the test takes the one file
    // there is and expects the output to name it.
    const QStringList backups = QDir(data + "/backups/ZLT519-23456").entryList(QDir::Files);
    QCOMPARE(backups.size(), 1);
    QVERIFY(run.out.contains(backups.first().toUtf8()));
    QCOMPARE(readFile(data + "/backups/ZLT519-23456/" + backups.first()), readFile(before)); // what the charger held
    QCOMPARE(readFile(sim.dump), readFile(sent));
}

void TestCli::failedBackupLeavesTheChargerUntouched_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("said");
    // Tests run as root, which a read-only folder does not stop: a file in the folder's place and a
    // file-size limit fail the write instead.
    QTest::addRow("folder cannot be made") << true << "could not be made";
    QTest::addRow("file cannot be written") << false << "could not be written";
}

void TestCli::failedBackupLeavesTheChargerUntouched()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, said);
    QTemporaryDir dir;
    Simulator sim(dir);
    QVERIFY(sim.started);
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));
    const QString data = dir.filePath("data");
    if (folderIsAFile)
        writeFile(data, "not a folder");

    const Run run = runCli(QStringList{"send", sent, "--backup", data} + sim.options(), [folderIsAFile] {
        if (folderIsAFile)
            return;
        // The same limit as in fileSizeLimitIsReported: 1024 bytes stop the backup, which is a
        // whole profile file, partway through.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("nothing sent, the charger's profile was not backed up") && run.err.contains(said.toUtf8()),
             run.err.constData());
    QVERIFY(!QFileInfo::exists(sim.dump)); // no download ended
    // The simulator writes its dump at the end of a download or when it ends itself. No download
    // took place, so it is asked to end, and the dump is read once the process has finished.
    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(5000));
    QCOMPARE(readFile(sim.dump), FormatProfileFile(Capsule(), QString())); // the charger's profile as it was
}

// The same fault as the window's test sendBrokenOffSaysHowFarItGot, with the same facts: the line goes
// after the login get, six identity gets, the backup's 164 gets, the download start and 100 sets.
void TestCli::sendBrokenOffSaysHowFarItGot()
{
    QTemporaryDir dir;
    // 7 gets of login and identity, 164 of the backup, 1 start and 100 sets make 272 frames. The
    // last number is the one the message must give back as "100 of 158"; a change in the frames
    // before it shifts that count.
    Simulator sim(dir, {"--fault", QStringLiteral("hang-up-after=%1").arg(7 + 164 + 1 + 100)});
    QVERIFY(sim.started);
    Capsule profile;
    profile.PutDataToCapsule(0, kParNominalVoltage, 960);
    const QString sent = dir.filePath("sent.pfl");
    writeFile(sent, FormatProfileFile(profile, QString()));
    // The blanks and the quote are there for the command offered at the end. Inside single quotes
    // the shell needs each quote as '\'' , so this folder appears as data with '\''quote, and the
    // user can paste the line as it is.
    const QString data = dir.filePath("data with 'quote");

    const Run run = runCli(QStringList{"send", sent, "--verify", "--backup", data} + sim.options());
    QCOMPARE(run.exitCode, 1);
    const QStringList backups = QDir(data + "/backups/ZLT519-23456").entryList(QDir::Files);
    QCOMPARE(backups.size(), 1);
    const QString backup = data + "/backups/ZLT519-23456/" + backups.first();
    // The path of the backup is printed although the send failed: it is what the user needs to
    // bring the charger back to its former profile.
    QVERIFY2(run.out.contains(("Backup of the charger's profile: " + backup).toUtf8()), run.out.constData());
    for (const QByteArray &said :
         {QByteArray("sending stopped: the line to the charger was lost; 100 of 158 values were written"),
          QByteArray("the charger may now hold a mixed profile"),
          // One word for the shell, whatever the path holds.
          ("kennwerk-cli send '" + QString(backup).replace("'", "'\\''") + "' --port " + sim.link).toUtf8()})
        QVERIFY2(run.err.contains(said), run.err.constData());
}

// The guiless form starts a core application, enough for processes, timers and settings, so the
// tests need no display. The .moc file is included below because the class with Q_OBJECT stands in
// a source file.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
