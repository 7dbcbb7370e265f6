/*
 * Tests the commands that start, load, save and open a profile, with scripted dialogs and message
 * boxes in place of real ones. A command test builds a Bench, queues dialog results and prompt
 * answers, runs its commands and then compares the capsule's rows, the OpenProfile fields, the
 * reported messages and the calls the view received. The default, edited and file capsules differ
 * in the same three rows, so a test can tell which of them ended up open. Results and answers must
 * be queued before the command runs, in the order in which it will ask for them.
 */
#include "capsule.h"
#include "profile_text.h"
#include "messages.h"
#include "profile_commands.h"
#include "profile_file.h"
#include "runtime_errors.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <utility>

using namespace kw;
using kw::test::crlf;
using kw::test::kRecognisedHead;

namespace {

constexpr int kVoltageId = kParNominalVoltage; // Batterie_Nennspannung, scale 20
constexpr int kMainsCurrentId = 25;             // Max_Netz_Strom, scale 20
// A section row beside the two general ones. It stands late in the file, which
// stoppedReadingIsOffered needs in order to have a changed row that is not read.
const int kSection2CurrentId = SectionBaseId(2) + kSecMaxCurrent;

// A row is addressed by the two bytes of its id. raw is the scaled integer, so 24 V at scale 20 is
// written as 480.
void put(Capsule &capsule, int id, int raw) { capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw); }

/// The first row whose raw value or scale differs, empty when none does.
QString firstDifference(const Capsule &actual, const Capsule &expected)
{
    // Starts at row 0/0 and lets the expected capsule lead from row to row until GetNextPar
    // returns false; hi and lo are both input and output of that call. Where the returned message
    // shows two equal raw values, it is the scale that differs.
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    do {
        if (actual.GetDataFromCapsule(hi, lo) != expected.GetDataFromCapsule(hi, lo)
            || actual.GetScaleOfPar(hi, lo) != expected.GetScaleOfPar(hi, lo)) {
            return QStringLiteral("%1: raw %2, expected %3")
                .arg(expected.GetTextOfProperty(hi, lo))
                .arg(actual.GetDataFromCapsule(hi, lo))
                .arg(expected.GetDataFromCapsule(hi, lo));
        }
    } while (expected.GetNextPar(hi, lo, hi, lo));
    return {};
}

Capsule defaultCapsule()
{
    // The state that New and the start-up must fall back to when the program folder holds no
    // usable file.
    Capsule capsule;
    capsule.InitCapsuleDefaults(Language(Language::kEnglish));
    return capsule;
}

/// The values the user has been editing before a command runs: away from the defaults in two general
/// rows and a section row (Bench::edit adds a comment, a file name and the modified flag).
Capsule editedCapsule()
{
    Capsule capsule = defaultCapsule();
    put(capsule, kVoltageId, 960);       // 48 V
    put(capsule, kMainsCurrentId, 400);  // 20 A
    put(capsule, kSection2CurrentId, 700); // 35 A
    return capsule;
}
// The line break belongs to the comment: a saved and reloaded comment is compared with this text
// as a whole, including its CR LF.
const QString kEditedComment = QStringLiteral("in Arbeit\r\n");
const QString kEditedFileName = QStringLiteral("edited.pfl");

/// A profile that only a file holds: the rows that the edited profile changed differ from it and from the
/// defaults.
Capsule fileCapsule()
{
    // Each value also differs from the edited one in the same row (24 V against 48 V, 5 A against
    // 20 A, 10 A against 35 A), so a mixture of the two profiles cannot pass as either.
    Capsule capsule = defaultCapsule();
    put(capsule, kVoltageId, 480);       // 24 V
    put(capsule, kMainsCurrentId, 100);  // 5 A
    put(capsule, kSection2CurrentId, 200); // 10 A
    return capsule;
}
const QString kFileComment = QStringLiteral("aus der Datei\r\n");

/// The file that holds fileCapsule() and its comment. (A function: the string table must not be read
/// during static initialisation.)
QByteArray validFile() { return FormatProfileFile(fileCapsule(), kFileComment); }
// Value lines that the reader applies before it learns that the file is no profile file.
const QByteArray kNoMakerHeader = crlf({"Notizen", "Batterie_Nennspannung=24", "Max_Netz_Strom=5"});
// Has the maker header and a type line but no header of the general section. The two values are
// those of fileCapsule(), 24 V and 5 A, so a leftover from the rejected file shows up as a
// difference from the defaults.
const QByteArray kNoGeneralSection = crlf({"[Omvik Vovoviduzo]", "ZLT 519", "Batterie_Nennspannung=24", "Max_Netz_Strom=5"});

// Records the calls of the commands instead of drawing anything, so a test can check how often
// something happened as well as that it did. A replaced profile, for example, has to leave the
// single entry 0 in refreshes.
class RecordingView : public ProfileView
{
public:
    QList<int> refreshes;
    QStringList titles;

    void RefreshGuiFromCapsule(int mode) override { refreshes.append(mode); }
    void setProfileTitle(const QString &title) override { titles.append(title); }
    void profileReplaced() override { ++replaced; }
    void profileSaved() override { ++saved; }
    void showStatusNote(const QString &text) override { notes.append(text); }
    QStringList notes; ///< status-line notes
    int replaced = 0; ///< profileReplaced calls: the window's undo history starts afresh
    int saved = 0;    ///< profileSaved calls
};

/// The commands on an open profile, with a program folder, a folder for the user's files and the
/// scripted services.
struct Bench
{
    // The commands work on the Bench's own capsule and profile: a test can change bench.profile
    // between two commands, and the next one sees it.
    explicit Bench(int languageOffset = Language::kEnglish)
        : lang(languageOffset)
        , commands(capsule, profile, lang, messages, dialog, view, programDir.path())
    {
        capsule.condTypes().InitCondTypeTable(lang);
    }

    /// Puts the edited profile in place, modified or not.
    void edit(bool modified)
    {
        // Assigns into the capsule and profile that the commands already work on. With modified
        // false, New and Load go ahead without the save prompt; with true they ask first, so the
        // test has to queue an answer.
        capsule = editedCapsule();
        profile.comment = kEditedComment;
        profile.fileName = kEditedFileName;
        profile.modified = modified;
    }

    /// Checks that the edited profile is still open exactly as edit() left it.
    void verifyEditedUntouched(bool modified) const
    {
        // Also demands that no refresh was recorded, so it fits only where nothing has replaced
        // the profile since the Bench was built. A failing QCOMPARE returns from this helper
        // alone; the calling test is marked as failed but runs on.
        QCOMPARE(firstDifference(capsule, editedCapsule()), QString());
        QCOMPARE(profile.comment, kEditedComment);
        QCOMPARE(profile.fileName, kEditedFileName);
        QCOMPARE(profile.modified, modified);
        QCOMPARE(view.refreshes, QList<int>());
    }

    static void write(const QString &path, const QByteArray &content)
    {
        // The folder must exist already, since opening a file for writing creates no folders.
        // Tests that write into a subfolder make it first.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    /// Writes content to name in the program folder; a null content writes nothing.
    void writeProgramFile(const QString &name, const QByteArray &content)
    {
        if (!content.isNull())
            write(programDir.filePath(name), content);
    }
    // Gives the path of name in the user's folder and creates the file only for a non-null
    // content. The default argument is null, so a call with just a name yields a path where
    // nothing exists yet; an empty but non-null array would create an empty file.
    QString userFile(const QString &name, const QByteArray &content = {})
    {
        const QString path = userDir.filePath(name);
        if (!content.isNull())
            write(path, content);
        return path;
    }

    // Prompts are in the list as well as errors, in the order in which they were reported. A Load
    // that asks about saving and then rejects the file gives kMsgSaveProfilePrompt followed by
    // kMsgNotAProfileFile.
    QList<int> codes() const
    {
        QList<int> list;
        for (const auto &reported : messages.reported)
            list.append(reported.code);
        return list;
    }

    // Members are initialised in the order of declaration, whatever the constructor's list says.
    // commands comes last because it is given the capsule, the profile, the scripted services and
    // a path from programDir, which have to exist before it and outlive it.
    QTemporaryDir programDir;
    QTemporaryDir userDir;
    Language lang;
    Capsule capsule;
    OpenProfile profile;
    test::RecordingMessages messages;
    test::ScriptedFileDialog dialog;
    RecordingView view;
    ProfileCommands commands;
};

/// Makes the working directory dir until the guard ends.
auto workingDirectory(const QString &dir)
{
    // The caller must keep the returned guard in a named variable; dropped at once, it would
    // switch back before the test had run. previous is captured by value because the guard
    // outlives this function.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    return qScopeGuard([previous] { QDir::setCurrent(previous); });
}

// ClosedWithoutPath is a dialog that returns neither a path nor an error; AskFileName has to treat
// it as a cancellation.
enum DialogOutcome { Chosen, Cancelled, DialogFails, ClosedWithoutPath };
constexpr int kDialogError = kErrBadFileName; // what a dialog might report for a malformed name

// Turns the outcome of a data row into a scripted result. path matters for Chosen alone, and
// Cancelled arrives at the default branch.
FileDialogResult dialogResult(int outcome, const QString &path)
{
    switch (outcome) {
    case Chosen:
        return test::ScriptedFileDialog::chosen(path);
    case DialogFails:
        return test::ScriptedFileDialog::failed(kDialogError);
    case ClosedWithoutPath:
        return {QString(), 0};
    default:
        return test::ScriptedFileDialog::cancelled();
    }
}

// Joins each filter into one string, so a data table can hold the expected filters as a
// QStringList and a failing comparison prints description and pattern together.
QStringList describe(const QList<FileDialogFilter> &filters)
{
    QStringList list;
    for (const FileDialogFilter &filter : filters)
        list.append(filter.description + QStringLiteral(" -> ") + filter.pattern);
    return list;
}

} // namespace

// The command tests build a new Bench for each row, so files, queued answers and recorded calls do
// not carry over from one row to the next.
class TestProfileCommands : public QObject
{
    Q_OBJECT

private slots:
    // The file dialog
    void parseFileFilters_data();
    void parseFileFilters();
    void dialogRequest_data();
    void dialogRequest();
    void dialogStartsWhereTheLastChoiceWas();
    void dialogStartsInTheOpenProfilesFolder();
    void askFileNameErrors_data();
    void askFileNameErrors();

    // The save prompt, alone and in front of New and Load
    void savePrompt_data();
    void savePrompt();

    // The commands
    void newProfile_data();
    void newProfile();
    void loadProfile_data();
    void loadProfile();
    void saveProfile_data();
    void saveProfile();
    void saveNewLoadRoundTrip();

    // Profiles that come from outside a command
    void startupProfile_data();
    void startupProfile();
    void openProfileFile_data();
    void openProfileFile();
    void shippedDefaultProfilesAreTheBuiltInDefaults();

    // Files that are not what they seem
    void stoppedReadingIsOffered_data();
    void stoppedReadingIsOffered();
    void loadSaysWhatThePathIs_data();
    void loadSaysWhatThePathIs();
    void loadSaysWhatReadingFound_data();
    void loadSaysWhatReadingFound();
    void aProfileFromACutFileIsMarkedUntilSaved();
};

void TestProfileCommands::parseFileFilters_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("filters");

    const Language english(Language::kEnglish);
    const Language german(Language::kGerman);
    // Text 3101 goes before 3100, which puts the profile filter at index 1. dialogRequest expects
    // the same order and that index as the preselected filter.
    QTest::addRow("English table texts") << english.GetResText(3101) + english.GetResText(3100)
                                         << QStringList{"All files (*.*) -> *.*", "Profiles (*.pfl) -> *.pfl"};
    QTest::addRow("German table texts") << german.GetResText(3101) + german.GetResText(3100)
                                        << QStringList{"Alle Dateien (*.*) -> *.*", "Kennlinien (*.pfl) -> *.pfl"};
    QTest::addRow("closing bar") << "Profiles (*.pfl)|*.pfl|" << QStringList{"Profiles (*.pfl) -> *.pfl"};
    // The bars split the list into pieces that are taken two at a time. Here B is the third piece
    // and has no partner, so it is dropped.
    QTest::addRow("description without pattern dropped") << "A|*.a|B" << QStringList{"A -> *.a"};
    // The pieces are A, an empty one, B and *.b. The empty piece must keep its place: if it were
    // skipped, A would be paired with B, and *.b would be left over.
    QTest::addRow("empty pattern dropped, pairing kept") << "A||B|*.b" << QStringList{"B -> *.b"};
    QTest::addRow("empty description shows the pattern") << "|*.b" << QStringList{"*.b -> *.b"};
    QTest::addRow("empty list") << "" << QStringList{};
}

void TestProfileCommands::parseFileFilters()
{
    QFETCH(QString, list);
    QFETCH(QStringList, filters);
    QCOMPARE(describe(ParseFileFilters(list)), filters);
}

void TestProfileCommands::dialogRequest_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");

    const QStringList english{"All files (*.*) -> *.*", "Profiles (*.pfl) -> *.pfl"};
    const QStringList german{"Alle Dateien (*.*) -> *.*", "Kennlinien (*.pfl) -> *.pfl"};
    // Titles and filters follow the language.
    QTest::addRow("load, English") << int(Language::kEnglish) << false << "Load file" << english;
    QTest::addRow("save, English") << int(Language::kEnglish) << true << "Save file" << english;
    QTest::addRow("load, German") << int(Language::kGerman) << false << "Datei laden" << german;
    QTest::addRow("save, German") << int(Language::kGerman) << true << "Datei speichern" << german;
}

void TestProfileCommands::dialogRequest()
{
    QFETCH(int, language);
    QFETCH(bool, save);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);

    // No dialog result is queued, as the test looks at the request and not at what follows from
    // it.
    Bench bench(language);
    if (save)
        bench.commands.SaveProfile();
    else
        bench.commands.LoadProfile();

    QCOMPARE(bench.dialog.requests.size(), 1);
    const FileDialogRequest &request = bench.dialog.requests.first();
    QCOMPARE(request.mode, save ? FileDialogMode::Save : FileDialogMode::Load);
    QCOMPARE(request.title, title);
    QCOMPARE(describe(request.filters), filters);
    QCOMPARE(request.selectedFilter, 1); // profiles
    QCOMPARE(request.defaultSuffix, QStringLiteral("pfl"));
    // The two flags are opposites: a file to load must already exist, while a save may name a new
    // file and has to ask before it replaces an old one.
    QCOMPARE(request.mustExist, !save);
    QCOMPARE(request.confirmOverwrite, save);
    QCOMPARE(request.initialFolder, QDir::currentPath());
}

void TestProfileCommands::dialogStartsWhereTheLastChoiceWas()
{
    Bench bench;
    const auto restore = workingDirectory(bench.userDir.path());
    // Read back from Qt rather than taken from userDir, since the system may spell the path
    // differently, for instance with symbolic links resolved.
    const QString workingDir = QDir::currentPath();
    QVERIFY(QDir(bench.userDir.path()).mkdir(QStringLiteral("sub")));
    const QString savedPath = bench.userDir.filePath(QStringLiteral("sub/a.pfl"));

    // Save starts in the working directory.
    bench.dialog.results = {test::ScriptedFileDialog::chosen(savedPath)};
    bench.commands.SaveProfile();
    QCOMPARE(bench.dialog.requests.at(0).initialFolder, workingDir);
    QCOMPARE(bench.dialog.requests.at(0).fileName, QString());

    // From then on every dialog starts in the saved profile's folder, with its name; a cancelled
    // dialog changes neither.
    bench.profile.modified = true;
    // One answer for each of the two calls below. Each Yes opens a save dialog, which gives
    // requests 1 and 2.
    bench.messages.answers = {kAnswerYes, kAnswerYes};
    QVERIFY(!bench.commands.AskSaveProfile()); // a cancelled save dialog stops the asking command
    QVERIFY(!bench.commands.AskSaveProfile());
    // Cleared so that Load opens its dialog, request 3, without a question for which no answer is
    // left.
    bench.profile.modified = false;
    bench.commands.LoadProfile();
    for (int i : {1, 2, 3}) {
        QCOMPARE(bench.dialog.requests.at(i).initialFolder, bench.userDir.filePath(QStringLiteral("sub")));
        QCOMPARE(bench.dialog.requests.at(i).fileName, QStringLiteral("a.pfl"));
    }
}

// Save after loading sub/b.pfl offers sub/b.pfl, not a second copy in the working directory; a save
// that failed is not offered again; New leaves the folder of the last file.
void TestProfileCommands::dialogStartsInTheOpenProfilesFolder()
{
    Bench bench;
    const auto restore = workingDirectory(bench.userDir.path());
    QVERIFY(QDir(bench.userDir.path()).mkdir(QStringLiteral("sub")));
    const QString sub = bench.userDir.filePath(QStringLiteral("sub"));
    const QString loaded = bench.userFile(QStringLiteral("sub/b.pfl"), validFile());

    bench.dialog.results = {test::ScriptedFileDialog::chosen(loaded)};
    bench.commands.LoadProfile();
    // The folder named missing is not created, so the dialog succeeds and the write after it fails
    // with kErrPathNotFound.
    bench.dialog.results = {test::ScriptedFileDialog::chosen(bench.userDir.filePath(QStringLiteral("missing/c.pfl")))};
    bench.commands.SaveProfile(); // fails: no such folder
    QCOMPARE(bench.codes().last(), int(kErrPathNotFound));
    bench.commands.SaveProfile(); // cancelled
    // Request 1 belongs to the save that fails and request 2 to the one after it. If the failed
    // choice were remembered, request 2 would offer c.pfl.
    for (int i : {1, 2}) {
        QCOMPARE(bench.dialog.requests.at(i).initialFolder, sub);
        QCOMPARE(bench.dialog.requests.at(i).fileName, QStringLiteral("b.pfl"));
    }

    bench.commands.NewProfile();
    bench.commands.LoadProfile();
    // Request 3 follows New. The folder alone is checked, as New has taken the file name away from
    // the open profile.
    QCOMPARE(bench.dialog.requests.at(3).initialFolder, sub);
}

void TestProfileCommands::askFileNameErrors_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("pathReturned");
    QTest::addColumn<int>("error");

    QTest::addRow("chosen") << int(Chosen) << true << 0;
    QTest::addRow("cancelled") << int(Cancelled) << false << int(kMsgDialogCancelled);
    QTest::addRow("dialog fails") << int(DialogFails) << false << kDialogError;
    QTest::addRow("closed without path or error counts as cancelled") << int(ClosedWithoutPath) << false
                                                                      << int(kMsgDialogCancelled);
}

void TestProfileCommands::askFileNameErrors()
{
    QFETCH(int, outcome);
    QFETCH(bool, pathReturned);
    QFETCH(int, error);

    Bench bench;
    const QString path = bench.userFile(QStringLiteral("a.pfl"));
    bench.dialog.results = {dialogResult(outcome, path)};
    // Starts at -1, a value that no row expects, so the 0 of a chosen file shows that AskFileName
    // has set it.
    int reported = -1;
    QCOMPARE(bench.commands.AskFileName(FileDialogMode::Load, reported), pathReturned ? path : QString());
    QCOMPARE(reported, error);
    // Asking never shows a message itself: the command decides.
    QCOMPARE(bench.codes(), QList<int>());
}

// How the prompt is reached: by calling AskSaveProfile directly, or through New or Load, which ask
// before they replace a modified profile.
enum PromptCommand { Prompt, New, Load };
// What becomes of the save. NotAsked covers the answers No and Cancel, after which no save dialog
// may appear.
enum PromptSave { NotAsked, Saved, SaveCancelled, SaveDialogFails, WriteFails };

void TestProfileCommands::savePrompt_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("save");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QList<int>>("codes");

    // Six outcomes for each of three commands give 18 rows, because New and Load must stop or go
    // on in just the cases in which AskSaveProfile returns false or true.
    const QList<std::pair<int, const char *>> commands{{Prompt, "prompt"}, {New, "New"}, {Load, "Load"}};
    for (const auto &[command, name] : commands) {
        QTest::addRow("%s: No", name) << command << int(kAnswerNo) << int(NotAsked) << true
                                      << QList<int>{kMsgSaveProfilePrompt};
        QTest::addRow("%s: Yes, saved", name) << command << int(kAnswerYes) << int(Saved) << true
                                              << QList<int>{kMsgSaveProfilePrompt};
        // Cancel, also in the save dialog, stops the command: the edits stay, unsaved and not replaced.
        QTest::addRow("%s: Cancel", name) << command << int(kAnswerCancel) << int(NotAsked) << false
                                          << QList<int>{kMsgSaveProfilePrompt};
        QTest::addRow("%s: Yes, save dialog cancelled", name)
            << command << int(kAnswerYes) << int(SaveCancelled) << false << QList<int>{kMsgSaveProfilePrompt};
        QTest::addRow("%s: Yes, save dialog fails", name)
            << command << int(kAnswerYes) << int(SaveDialogFails) << false
            << QList<int>{kMsgSaveProfilePrompt, kDialogError};
        QTest::addRow("%s: Yes, write fails", name)
            << command << int(kAnswerYes) << int(WriteFails) << false
            << QList<int>{kMsgSaveProfilePrompt, int(kErrPathNotFound)};
    }
}

void TestProfileCommands::savePrompt()
{
    QFETCH(int, command);
    QFETCH(int, answer);
    QFETCH(int, save);
    QFETCH(bool, goesOn);
    QFETCH(QList<int>, codes);

    Bench bench;
    bench.edit(true);
    bench.messages.answers = {answer};
    const QString savePath = save == WriteFails ? bench.userDir.filePath(QStringLiteral("missing/saved.pfl"))
                                                : bench.userFile(QStringLiteral("saved.pfl"));
    const QString loadPath = bench.userFile(QStringLiteral("other.pfl"), validFile());
    if (save != NotAsked) {
        // Saved and WriteFails both become Chosen: the dialog ends in the same way for them, and
        // savePath makes the difference afterwards.
        const int outcome = save == SaveCancelled ? Cancelled : save == SaveDialogFails ? DialogFails : Chosen;
        bench.dialog.results.append(dialogResult(outcome, savePath));
    }
    // Queued behind the save dialog's result because Load shows its own dialog second. Prompt and
    // New leave this entry unused.
    bench.dialog.results.append(test::ScriptedFileDialog::chosen(loadPath)); // the dialog of Load

    switch (command) {
    case Prompt:
        QCOMPARE(bench.commands.AskSaveProfile(), goesOn);
        break;
    case New:
        bench.commands.NewProfile();
        break;
    case Load:
        bench.commands.LoadProfile();
        break;
    }

    QCOMPARE(bench.codes(), codes);
    // After a No, Load still opens its own dialog, hence the exception for it in the second
    // branch.
    if (save != NotAsked)
        QCOMPARE(bench.dialog.requests.first().mode, FileDialogMode::Save);
    else if (command != Load)
        QCOMPARE(bench.dialog.requests.size(), 0);

    // What the prompt saved is the profile as it was edited.
    QCOMPARE(QFile::exists(savePath), save == Saved);
    if (save == Saved) {
        // Read back into a fresh default capsule, so an edited row that was not written would show
        // its default value and fail the comparison.
        Capsule saved = defaultCapsule();
        QString comment;
        QCOMPARE(int(LoadProfileFile(saved, comment, savePath)), int(kProfileRecognised));
        QCOMPARE(firstDifference(saved, editedCapsule()), QString());
        QCOMPARE(comment, kEditedComment);
        QCOMPARE(bench.view.titles.value(0), QStringLiteral("OMVIK Kennwerk ZLT5 - ") + savePath);
    }

    QCOMPARE(bench.view.saved, save == Saved ? 1 : 0);
    // goesOn alone is not enough: AskSaveProfile clears the way for the command but replaces
    // nothing itself.
    QCOMPARE(bench.view.replaced, goesOn && command != Prompt ? 1 : 0);
    if (!goesOn) {
        bench.verifyEditedUntouched(true);
        QCOMPARE(bench.view.titles, QStringList());
        // Only the save dialog, if the answer asked for one: Load never showed its own.
        QCOMPARE(bench.dialog.requests.size(), save == NotAsked ? 0 : 1);
        return;
    }
    // A successful save sets a title of its own. New and Load therefore leave two titles after a
    // saved Yes and one after a No.
    const qsizetype promptTitles = save == Saved ? 1 : 0;
    switch (command) {
    case Prompt:
        // Until the command that asked replaces the profile, the profile is the file just saved: the
        // data sheet names that file, and it is no longer modified.
        QCOMPARE(firstDifference(bench.capsule, editedCapsule()), QString());
        QCOMPARE(bench.profile.comment, kEditedComment);
        // fileName holds the bare name without its folder, whereas the window title checked above
        // carries the full path.
        QCOMPARE(bench.profile.fileName, save == Saved ? QStringLiteral("saved.pfl") : kEditedFileName);
        // Answering No lets the asking command go on but leaves the flag set; it is cleared later,
        // when New or Load replaces the profile.
        QCOMPARE(bench.profile.modified, save != Saved);
        QCOMPARE(bench.view.titles.size(), promptTitles);
        break;
    case New:
        // The program folder holds no defneu.ini in this test, so New takes the built-in defaults.
        QCOMPARE(firstDifference(bench.capsule, defaultCapsule()), QString());
        QCOMPARE(bench.profile.fileName, kNoProfileFileName);
        QVERIFY(!bench.profile.modified);
        QCOMPARE(bench.view.titles.size(), promptTitles + 1);
        QCOMPARE(bench.view.titles.last(), QStringLiteral("OMVIK Kennwerk ZLT5 - New Profile"));
        break;
    case Load:
        QCOMPARE(bench.dialog.requests.last().mode, FileDialogMode::Load);
        QCOMPARE(firstDifference(bench.capsule, fileCapsule()), QString());
        QCOMPARE(bench.profile.fileName, QStringLiteral("other.pfl"));
        QVERIFY(!bench.profile.modified);
        QCOMPARE(bench.view.titles.size(), promptTitles + 1);
        QCOMPARE(bench.view.titles.last(), QStringLiteral("OMVIK Kennwerk ZLT5 - ") + loadPath);
        break;
    }
}

// The profile a data row expects. EditedWith24Volts is the edited one with just the nominal
// voltage replaced, the result of a file that lays its single row over the open profile.
enum ExpectedProfile { Defaults, EditedWith24Volts, FileProfile };

void TestProfileCommands::newProfile_data()
{
    QTest::addColumn<QByteArray>("defneu");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("comment");

    QTest::addRow("no defneu.ini") << QByteArray() << int(Defaults) << QString();
    // Rows the file does not name keep the values of the profile that was open.
    QTest::addRow("defneu.ini sets only the nominal voltage")
        << kRecognisedHead + crlf({"Batterie_Nennspannung=24"}) << int(EditedWith24Volts) << QString();
    QTest::addRow("defneu.ini with every row and a comment") << validFile() << int(FileProfile) << kFileComment;
    // The values the reader met before rejecting the file must not survive.
    QTest::addRow("defneu.ini without maker header") << kNoMakerHeader << int(Defaults) << QString();
    QTest::addRow("defneu.ini without general section") << kNoGeneralSection << int(Defaults) << QString();
}

void TestProfileCommands::newProfile()
{
    QFETCH(QByteArray, defneu);
    QFETCH(int, expected);
    QFETCH(QString, comment);

    Bench bench;
    bench.writeProgramFile(QStringLiteral("defneu.ini"), defneu);
    // The edits are in place but not marked as modified, so New runs without a prompt, and a row
    // wrongly left over from them is still noticed.
    bench.edit(false);
    bench.commands.NewProfile();

    Capsule expectedCapsule = defaultCapsule();
    // Built from the edited capsule: its 20 A and 35 A have to survive, while the voltage becomes
    // 480, which is 24 V.
    if (expected == EditedWith24Volts) {
        expectedCapsule = editedCapsule();
        put(expectedCapsule, kVoltageId, 480);
    } else if (expected == FileProfile) {
        expectedCapsule = fileCapsule();
    }
    QCOMPARE(firstDifference(bench.capsule, expectedCapsule), QString());
    QCOMPARE(bench.profile.comment, comment);
    QCOMPARE(bench.profile.fileName, QStringLiteral("N/A"));
    QVERIFY(!bench.profile.modified);
    QCOMPARE(bench.view.refreshes, QList<int>{0});
    QCOMPARE(bench.view.titles, QStringList{"OMVIK Kennwerk ZLT5 - New Profile"});
    QCOMPARE(bench.codes(), QList<int>()); // unmodified: no prompt; a bad defneu.ini: no message
}

void TestProfileCommands::loadProfile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QList<int>>("codes");

    // Each row starts with the prompt because the profile is modified; the No queued in
    // loadProfile lets Load go on to its dialog.
    const QList<int> prompt{kMsgSaveProfilePrompt};
    const QList<int> rejected{kMsgSaveProfilePrompt, kMsgNotAProfileFile};
    QTest::addRow("valid file") << validFile() << int(Chosen) << true << prompt;
    QTest::addRow("no maker header") << kNoMakerHeader << int(Chosen) << false << rejected;
    QTest::addRow("no general section") << kNoGeneralSection << int(Chosen) << false << rejected;
    // The dialog returns a path, but with null content no file was written there, so the error
    // comes from the reading and not from the dialog.
    QTest::addRow("file gone after the choice") << QByteArray() << int(Chosen) << false
                                                << QList<int>{kMsgSaveProfilePrompt, kErrFileNotFound};
    // Nothing was loaded, so the unsaved edits must still be offered for saving later.
    QTest::addRow("dialog cancelled") << QByteArray() << int(Cancelled) << false << prompt;
    QTest::addRow("dialog fails") << QByteArray() << int(DialogFails) << false
                                  << QList<int>{kMsgSaveProfilePrompt, kDialogError};
}

void TestProfileCommands::loadProfile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, outcome);
    QFETCH(bool, loaded);
    QFETCH(QList<int>, codes);

    Bench bench;
    bench.edit(true);
    bench.messages.answers = {kAnswerNo};
    const QString path = bench.userFile(QStringLiteral("x.pfl"), content);
    bench.dialog.results = {dialogResult(outcome, path)};
    bench.commands.LoadProfile();

    QCOMPARE(bench.codes(), codes);
    if (!loaded) {
        bench.verifyEditedUntouched(true);
        QCOMPARE(bench.view.titles, QStringList());
        // Leaves out the rows without a message about a file: a cancelled dialog gives just the
        // prompt's code, and a failing dialog has no path to name.
        if (codes.size() > 1 && codes.last() != kDialogError) {
            const QString text = bench.messages.reported.last().text;
            QCOMPARE(text, path);
            QCOMPARE(ComposeMessage(kMsgNotAProfileFile, text, bench.lang.offset()).text,
                     "'" + path + "' is not a valid Profile file");
        }
        return;
    }
    QCOMPARE(firstDifference(bench.capsule, fileCapsule()), QString());
    QCOMPARE(bench.profile.comment, kFileComment); // replaces the old comment
    QCOMPARE(bench.profile.fileName, QStringLiteral("x.pfl"));
    QVERIFY(!bench.profile.modified);
    QCOMPARE(bench.view.refreshes, QList<int>{0});
    QCOMPARE(bench.view.titles, QStringList{"OMVIK Kennwerk ZLT5 - " + path});
}

void TestProfileCommands::saveProfile_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QList<int>>("codes");

    QTest::addRow("saved") << int(Chosen) << true << QList<int>{};
    QTest::addRow("dialog cancelled") << int(Cancelled) << true << QList<int>{};
    QTest::addRow("dialog fails") << int(DialogFails) << true << QList<int>{kDialogError};
    QTest::addRow("write fails") << int(Chosen) << false << QList<int>{kErrPathNotFound};
}

void TestProfileCommands::saveProfile()
{
    QFETCH(int, outcome);
    QFETCH(bool, folderExists);
    QFETCH(QList<int>, codes);

    Bench bench;
    bench.edit(true);
    const QString path = bench.userDir.filePath(folderExists ? QStringLiteral("saved.pfl") : QStringLiteral("missing/saved.pfl"));
    bench.dialog.results = {dialogResult(outcome, path)};
    bench.commands.SaveProfile();

    QCOMPARE(bench.codes(), codes);
    // Save never asks first and never reloads the editor.
    QCOMPARE(bench.view.refreshes, QList<int>());
    // The absence of a message does not prove a save, since a cancelled dialog is silent too;
    // hence the second condition.
    const bool saved = codes.isEmpty() && outcome == Chosen;
    if (!saved) {
        bench.verifyEditedUntouched(true);
        QCOMPARE(bench.view.titles, QStringList());
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes on disk must be exactly what FormatProfileFile gives for the edited rows and
    // comment, so any extra conversion during writing would show.
    QCOMPARE(file.readAll(), FormatProfileFile(editedCapsule(), kEditedComment));
    QCOMPARE(bench.profile.fileName, QStringLiteral("saved.pfl"));
    QVERIFY(!bench.profile.modified);
    QCOMPARE(bench.view.titles, QStringList{"OMVIK Kennwerk ZLT5 - " + path});
}

void TestProfileCommands::saveNewLoadRoundTrip()
{
    Bench bench;
    bench.edit(true);
    const QString path = bench.userFile(QStringLiteral("round.pfl"));
    // The first result is for Save and the second for Load. New needs none, since the save has
    // cleared the modified flag.
    bench.dialog.results = {test::ScriptedFileDialog::chosen(path), test::ScriptedFileDialog::chosen(path)};

    bench.commands.SaveProfile();
    bench.commands.NewProfile();
    // Shows that the edits are gone before Load runs; otherwise the comparison after Load could
    // pass without the file having been read.
    QCOMPARE(firstDifference(bench.capsule, defaultCapsule()), QString());
    QCOMPARE(bench.profile.comment, QString());
    bench.commands.LoadProfile();

    QCOMPARE(bench.codes(), QList<int>()); // nothing was modified when New and Load ran
    QCOMPARE(firstDifference(bench.capsule, editedCapsule()), QString());
    QCOMPARE(bench.profile.comment, kEditedComment);
    QCOMPARE(bench.profile.fileName, QStringLiteral("round.pfl"));
    QVERIFY(!bench.profile.modified);
}

void TestProfileCommands::startupProfile_data()
{
    QTest::addColumn<QByteArray>("defaultIni");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("comment");

    QTest::addRow("no default.ini") << QByteArray() << int(Defaults) << QString();
    QTest::addRow("default.ini") << validFile() << int(FileProfile) << kFileComment;
    // The capsule holds the edited profile beforehand, yet a rejected default.ini must lead to the
    // defaults, not back to those edits.
    QTest::addRow("default.ini without maker header") << kNoMakerHeader << int(Defaults) << QString();
}

void TestProfileCommands::startupProfile()
{
    QFETCH(QByteArray, defaultIni);
    QFETCH(int, expected);
    QFETCH(QString, comment);

    Bench bench;
    bench.writeProgramFile(QStringLiteral("default.ini"), defaultIni);
    // Start-up reads default.ini, not this file. Its 36 V, raw 720, is there to show up as a
    // difference if the two were ever mixed up.
    bench.writeProgramFile(QStringLiteral("defneu.ini"), kRecognisedHead + crlf({"Batterie_Nennspannung=36"}));
    // Whatever the capsule held before, also the modified flag, gives way to the start-up profile.
    bench.edit(true);
    // Runs without a prompt although the profile is marked as modified. No answer is queued, and
    // both messages and dialog requests must stay empty.
    bench.commands.LoadStartupProfile();

    QCOMPARE(firstDifference(bench.capsule, expected == FileProfile ? fileCapsule() : defaultCapsule()), QString());
    QCOMPARE(bench.profile.comment, comment);
    QVERIFY(!bench.profile.modified);
    QCOMPARE(bench.view.refreshes, QList<int>{0});
    QCOMPARE(bench.view.titles, QStringList()); // the window has set its own title
    QCOMPARE(bench.codes(), QList<int>());
    QCOMPARE(bench.dialog.requests.size(), 0);
}

void TestProfileCommands::openProfileFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("valid");

    QTest::addRow("valid") << validFile() << false << true;
    QTest::addRow("valid, relative to the working directory") << validFile() << true << true;
    QTest::addRow("no maker header") << kNoMakerHeader << false << false;
    QTest::addRow("missing") << QByteArray() << false << false;
}

void TestProfileCommands::openProfileFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, relative);
    QFETCH(bool, valid);

    Bench bench;
    // The relative row passes just x.pfl, which is looked up in the working directory, so that has
    // to be the user's folder until the test ends.
    const auto restore = workingDirectory(bench.userDir.path());
    bench.edit(true);
    const QString name = QStringLiteral("x.pfl");
    const QString fullPath = bench.userFile(name, content);
    const QString path = relative ? name : fullPath;

    QCOMPARE(bench.commands.OpenProfileFile(path), valid);
    QCOMPARE(bench.dialog.requests.size(), 0);
    if (!valid) {
        // No save prompt at start-up; the message says what is wrong with the path.
        QCOMPARE(bench.codes(), QList<int>{content.isNull() ? int(kErrFileNotFound) : int(kMsgNotAProfileFile)});
        QCOMPARE(bench.messages.reported.first().text, path);
        bench.verifyEditedUntouched(true);
        QCOMPARE(bench.view.titles, QStringList());
        return;
    }
    QCOMPARE(bench.codes(), QList<int>());
    QCOMPARE(firstDifference(bench.capsule, fileCapsule()), QString());
    QCOMPARE(bench.profile.comment, kFileComment);
    QCOMPARE(bench.profile.fileName, name);
    QVERIFY(!bench.profile.modified);
    QCOMPARE(bench.view.refreshes, QList<int>{0});
    // The title has the full path even where the relative x.pfl was passed in.
    QCOMPARE(bench.view.titles, QStringList{"OMVIK Kennwerk ZLT5 - " + QDir::currentPath() + "/" + name});
}

void TestProfileCommands::shippedDefaultProfilesAreTheBuiltInDefaults()
{
    // The build puts them beside the executables, this test's included. A change to a built-in default
    // must be carried into them, or the program would start with the old value.
    const QByteArray defaults = FormatProfileFile(defaultCapsule(), QString());
    for (const QString &name : {QStringLiteral("default.ini"), QStringLiteral("defneu.ini")}) {
        QFile file(QCoreApplication::applicationDirPath() + "/" + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // Compared byte for byte, so line ends and the order of the rows count as well as the
        // values.
        QCOMPARE(file.readAll(), defaults);
    }
}

namespace {

// The ways in which a file that cannot be read to its end may be met. The names differ from New
// and Load above because unscoped enumerators belong to the surrounding scope and would be
// ambiguous.
enum StoppedFileCommand { StartUp, NewCommand, LoadCommand, CommandLine };

/// validFile() with a number too large at line 19 (Batt_Temp_Ueber): everything after it, the third
/// changed row and the comment included, is never read.
QByteArray fileStoppedAtLine19()
{
    QList<QByteArray> lines = validFile().split('\n');
    lines[18] = "Batt_Temp_Ueber=55.5e9999\r";
    return lines.join('\n');
}

} // namespace

void TestProfileCommands::stoppedReadingIsOffered_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");

    // Each command runs with both answers, because a No has two meanings: start-up and New go to
    // the defaults, while Load and the command line keep the open profile.
    const std::pair<const char *, int> commands[] = {
        {"start-up profile", StartUp}, {"New", NewCommand}, {"Load", LoadCommand}, {"command line", CommandLine}};
    for (const auto &[name, command] : commands) {
        QTest::addRow("%s: No", name) << command << int(kAnswerNo);
        QTest::addRow("%s: Yes", name) << command << int(kAnswerYes);
    }
}

void TestProfileCommands::stoppedReadingIsOffered()
{
    QFETCH(int, command);
    QFETCH(int, answer);

    Bench bench;
    // Not modified, so the question about the stopped reading is the one message to expect.
    bench.edit(false);
    bench.messages.answers = {answer};
    // The same damaged content lies in three places, and each command picks its own: start-up
    // default.ini, New defneu.ini, Load the path from the dialog and the command line the path
    // handed over.
    const QString path = bench.userFile(QStringLiteral("x.pfl"), fileStoppedAtLine19());
    bench.writeProgramFile(QStringLiteral("default.ini"), fileStoppedAtLine19());
    bench.writeProgramFile(QStringLiteral("defneu.ini"), fileStoppedAtLine19());
    bench.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    switch (command) {
    case StartUp:
        bench.commands.LoadStartupProfile();
        break;
    case NewCommand:
        bench.commands.NewProfile();
        break;
    case LoadCommand:
        bench.commands.LoadProfile();
        break;
    case CommandLine:
        // Of the four commands this is the one with a result to check: true means that the profile
        // was opened, here after a Yes.
        QCOMPARE(bench.commands.OpenProfileFile(path), answer == kAnswerYes);
        break;
    }

    QCOMPARE(bench.codes(), QList<int>{kMsgReadingStopped});
    const QString question = ComposeMessage(kMsgReadingStopped, bench.messages.reported.first().text, bench.lang.offset()).text;
    QCOMPARE(question, "Reading stopped at line 19 (number too large). Later values were not read. Open it anyway?");
    // No must be the preselected button, so that confirming without reading the question does not
    // open an incomplete profile.
    QCOMPARE(ComposeMessage(kMsgReadingStopped, QString(), bench.lang.offset()).buttons, MessageButtons::YesNoDefaultNo);

    const bool fromProgramFolder = command == StartUp || command == NewCommand;
    if (answer == kAnswerYes) {
        // What was read before the stop, over what the capsule held: the third changed row was never read.
        Capsule expected = editedCapsule();
        put(expected, kVoltageId, 480);
        put(expected, kMainsCurrentId, 100);
        QCOMPARE(firstDifference(bench.capsule, expected), QString());
        QCOMPARE(bench.profile.comment, QString());
    } else if (fromProgramFolder) {
        // After a No these two commands still have to supply a profile. They take the defaults,
        // and neither the rows read before the stop nor the earlier edits may remain.
        QCOMPARE(firstDifference(bench.capsule, defaultCapsule()), QString());
        QCOMPARE(bench.profile.comment, QString());
    } else {
        bench.verifyEditedUntouched(false);
        QCOMPARE(bench.view.titles, QStringList());
    }
}

void TestProfileCommands::loadSaysWhatThePathIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");

    QTest::addRow("not found") << "missing" << int(kErrFileNotFound);
    QTest::addRow("a folder") << "folder" << int(kMsgPathIsFolder);
    // A fifo would block the reading (and the whole window) until something wrote to it.
    QTest::addRow("a fifo") << "fifo" << int(kMsgNotARegularFile);
    QTest::addRow("over 1 MiB") << "large" << int(kMsgFileTooLarge);
}

void TestProfileCommands::loadSaysWhatThePathIs()
{
    QFETCH(QString, kind);
    QFETCH(int, code);

    Bench bench;
    bench.edit(false);
    const QString path = bench.userDir.filePath(QStringLiteral("x.pfl"));
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        // mkfifo is a POSIX call and takes the path in the file system's encoding, which
        // encodeName produces. The mode 0600 lets the owner alone read and write.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "large") {
        // A valid profile, padded with empty lines past the limit.
        QByteArray content = validFile();
        // Brings the content to exactly kProfileMaxFileBytes + 1 bytes, one more than allowed, so
        // that the size is the sole reason for rejecting it.
        content += QByteArray(kProfileMaxFileBytes + 1 - content.size(), '\n');
        Bench::write(path, content);
    }
    bench.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    bench.commands.LoadProfile();

    QCOMPARE(bench.codes(), QList<int>{code});
    QCOMPARE(bench.messages.reported.first().text, path);
    bench.verifyEditedUntouched(false);
    QCOMPARE(bench.view.titles, QStringList());
}

void TestProfileCommands::loadSaysWhatReadingFound_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");     // the one message after choosing the file, 0 for none
    QTest::addColumn<QString>("text"); // its text
    QTest::addColumn<bool>("loaded");

    const QByteArray valid = validFile();
    QTest::addRow("a clean file says nothing") << valid << 0 << QString() << true;
    // The misspelt header adds one line and the value line a second, so the expected numbers are
    // the line count of the valid file plus 1 and plus 2. The value line lacks its line break,
    // which is why it may be cut short. Neither remark stops the loading.
    QTest::addRow("unknown header and a cut-off end")
        << valid + "[Abschnit 2]\r\nMax_Lade_Strom=5" << int(kMsgProfileReadNotes)
        << QStringLiteral("Line %1: \"[Abschnit 2]\" is no header of a profile file. The values after it count for the "
                          "section before it.\nThe file ends inside the value line %2: that value may be cut short.")
               .arg(ProfileLineCount(valid) + 1)
               .arg(ProfileLineCount(valid) + 2)
        << true;
    // FF FE is the byte order mark of little-endian UTF-16; after it, each byte of the file is
    // followed by a zero byte. The zero is added with an explicit length, because as a plain
    // string literal it would count as the end of the text.
    QByteArray utf16("\xFF\xFE");
    for (char c : valid)
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    // The expected text stays empty: for this code loadSaysWhatReadingFound compares the message
    // with the path instead.
    QTest::addRow("UTF-16 is named") << utf16 << int(kMsgUtf16Profile) << QString() << false;
}

void TestProfileCommands::aProfileFromACutFileIsMarkedUntilSaved()
{
    // Cut at the header of section 3: the rest would be the built-in defaults.
    const QByteArray whole = FormatProfileFile(Capsule(), QString());
    // The header has 13 characters and its CR LF two more, so the cut at 15 falls right behind
    // that line. No value line is damaged; the file simply ends before the values of section 3.
    const QByteArray cut = whole.left(whole.indexOf("[Abschnitt 3]") + 15);
    Bench bench;
    bench.edit(false);
    const QString path = bench.userFile(QStringLiteral("cut.pfl"), cut);
    bench.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    bench.commands.LoadProfile();
    // The description is kept with the profile and also passed to the status line, the same text
    // in both places. The check stops at the count of values because the text goes on after it.
    QVERIFY(bench.profile.partialSource.startsWith("The file ends after section 2; 100 of 158 values"));
    QCOMPARE(bench.view.notes, QStringList{bench.profile.partialSource});

    // Saved, the file holds every value: the window's Send no longer asks.
    bench.dialog.results = {test::ScriptedFileDialog::chosen(bench.userFile(QStringLiteral("whole.pfl")))};
    bench.commands.SaveProfile();
    QCOMPARE(bench.profile.partialSource, QString());
}

void TestProfileCommands::loadSaysWhatReadingFound()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, loaded);

    Bench bench;
    bench.edit(false);
    const QString path = bench.userFile(QStringLiteral("x.pfl"), content);
    bench.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    bench.commands.LoadProfile();

    QCOMPARE(bench.codes(), code == 0 ? QList<int>{} : QList<int>{code});
    if (code == kMsgProfileReadNotes)
        QCOMPARE(bench.messages.reported.first().text, text);
    if (code == kMsgUtf16Profile)
        QCOMPARE(bench.messages.reported.first().text, path);
    // A title is set just when the profile was taken over, so the count tells whether the file was
    // loaded, also where remarks were reported.
    QCOMPARE(bench.view.titles.size(), loaded ? 1 : 0);
}

// Runs the tests under a QCoreApplication, without a display; applicationDirPath() in the test of
// the shipped files needs that object. The moc output is included below because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProfileCommands)
#include "tst_profile_commands.moc"
