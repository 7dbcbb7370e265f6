// Profile > Recent profiles, profile files dropped on the window, and the interface language setting,
// through the real main window.
#include "program_settings_for_tests.h"
#include "language_choice.h"
#include "linked_window.h"
#include "main_window_fixture.h"
#include "window_title.h"
#include "modal_answer.h"
#include "program_language.h"
#include "recent_profiles.h"

#include <QCommandLineParser>
#include <QComboBox>
#include <QPushButton>
#include <QTranslator>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QUrl>

using namespace kw;
using Fixture = kw::test::MainWindowFixture;
using kw::test::LinkedWindow;
using kw::test::ScriptedFileDialog;

namespace {

// The exact text of the save prompt. The tests compare it whole to show that the prompt came, and
// nothingIsTakenDuringATransfer uses it to show that it did not.
const QString kSavePrompt = QStringLiteral("Would you like to save the current profile?");

/// A file in folder, by its canonical path (the spelling that the list keeps).
QString fileIn(const QTemporaryDir &folder, const QString &name)
{
    // The folder is made canonical, not the file: QFileInfo gives an empty canonical path for a
    // file that does not exist, and some callers name files that are still to be saved, such as
    // c.pfl and kept.pfl.
    return QFileInfo(folder.path()).canonicalFilePath() + QLatin1Char('/') + name;
}

/// Writes a profile file with the given nominal voltage (raw, 1/20 V) into folder.
QString writeProfile(const QTemporaryDir &folder, const QString &name, int nominalVoltage)
{
    // The content is a valid profile whatever the name is. dropsThatAreRefused relies on this: its
    // "a.txt" can be refused for its name only, not for what it holds.
    const QString path = fileIn(folder, name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(test::profileText({{kParNominalVoltage, nominalVoltage}}));
    return path;
}

// The submenu is looked up anew by its object name on each call. QTest::qFail is called directly
// because QFAIL contains a plain return, which does not fit a function that returns a pointer.
QMenu *recentMenu(const QWidget *window)
{
    auto *menu = window->findChild<QMenu *>(QStringLiteral("RecentProfiles"));
    if (!menu)
        QTest::qFail("no menu RecentProfiles", __FILE__, __LINE__);
    return menu;
}

/// The entries of the submenu as shown, "&1 /path".
QStringList recentEntries(const QWidget *window)
{
    QStringList texts;
    for (const QAction *a : recentMenu(window)->actions())
        texts << a->text();
    return texts;
}

// Builds the expected text of one entry, so entry(1, "/tmp/x/a.pfl") gives "&1 /tmp/x/a.pfl". The
// path is filled in last, so a percent sign in it cannot be taken for a placeholder.
QString entry(int number, const QString &path)
{
    return QStringLiteral("&%1 %2").arg(number).arg(QDir::toNativeSeparators(path));
}

// The caller owns the result. The drag and drop events only point to it, so it has to outlive each
// event that is sent with it; the tests hold it in a unique_ptr.
QMimeData *filesData(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

/// Sends a drag entering target and says whether it was taken.
bool dragEnter(QWidget *target, const QMimeData *data)
{
    QDragEnterEvent event(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The flag starts as false, so a true result can only come from something that accepted the
    // event. sendEvent returns after the event was handled, so the answer is final here.
    event.setAccepted(false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

/// Drops data on target and says whether the drop was taken.
bool drop(QWidget *target, const QMimeData *data)
{
    // A true result says only that the drop was accepted. The file may be opened later from the
    // event loop, so callers wait with QTRY_COMPARE or run processEvents before they look at the
    // profile.
    QDropEvent event(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

// Each test builds its own window, but all of them share the settings that QSettings() reads and
// writes. What one test stores there would show up in the next, which is why init() clears the
// keys before every test and every data row.
class TestRecentAndDroppedProfiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first init(), so it is done by the time a settings key
    // is removed.
    void initTestCase() { test::useProgramSettings(); }
    void init();
    void recentListFollowsLoadAndSave();
    void choosingAnEntryAsksToSaveFirst();
    void goneFileIsTakenOffWithANote();
    void droppedProfileOpensAfterThePrompt();
    void dropsThatAreRefused_data();
    void dropsThatAreRefused();
    void nothingIsTakenDuringATransfer();
    void languageSettingRoundTrip();
    void germanChoiceGivesGermanCaptions();
    void germanRunTranslatesQtsOwnDialogs();
    void wrongLanguageOnTheCommandLineExitsWith2();
};

void TestRecentAndDroppedProfiles::init()
{
    // Without this the results would depend on the order of the tests:
    // recentListFollowsLoadAndSave leaves three paths behind, and languageSettingRoundTrip leaves
    // "en".
    QSettings settings;
    settings.remove(QLatin1String(RecentProfiles::kSettingsKey));
    settings.remove(QLatin1String(kLanguageSettingKey));
}

void TestRecentAndDroppedProfiles::recentListFollowsLoadAndSave()
{
    Fixture f;
    // Two different voltages tell which file was loaded last: 480 / 20 is 24 V, 960 / 20 is 48 V.
    const QString a = writeProfile(f.folder, "a.pfl", 480);
    const QString b = writeProfile(f.folder, "b.pfl", 960);
    // Only the path is made here; the file comes into being through save_profile below.
    const QString c = fileIn(f.folder, "c.pfl");
    QMenu *menu = recentMenu(f.window.get());
    QVERIFY(f.child<QMenu>("Profile_Mnu")->actions().contains(menu->menuAction()));
    QVERIFY(menu->actions().isEmpty());
    QVERIFY(!menu->menuAction()->isEnabled());

    // The answers are used up in this order by the three actions that follow: load a, load b, save
    // as c.
    f.dialog.results = {ScriptedFileDialog::chosen(a), ScriptedFileDialog::chosen(b), ScriptedFileDialog::chosen(c)};
    f.action("load_profile")->trigger();
    QVERIFY(menu->menuAction()->isEnabled());
    f.action("load_profile")->trigger();
    f.action("save_profile")->trigger();
    // The newest comes first, and saving counts like loading: a, then b a, then c b a.
    QCOMPARE(recentEntries(f.window.get()), QStringList({entry(1, c), entry(2, b), entry(3, a)}));

    // Loaded again: to the front, listed once.
    f.dialog.results = {ScriptedFileDialog::chosen(a)};
    // The list was c, b, a. The file a moves from the third place to the first and the others keep
    // their order, which gives a, c, b.
    f.action("load_profile")->trigger();
    QCOMPARE(recentEntries(f.window.get()), QStringList({entry(1, a), entry(2, c), entry(3, b)}));
    // Kept for the next start.
    QCOMPARE(QSettings().value(QLatin1String(RecentProfiles::kSettingsKey)).toStringList(), QStringList({a, c, b}));
    // A second window in the same process stands in for the next start; it can know the three
    // paths only from the settings.
    Fixture next;
    QCOMPARE(recentEntries(next.window.get()), QStringList({entry(1, a), entry(2, c), entry(3, b)}));

    // A failed load adds nothing.
    f.dialog.results = {ScriptedFileDialog::chosen(f.folder.filePath("missing.pfl"))};
    // The file was never written, so the load has nothing to read. The count stays at 3, which
    // shows that a path is listed only after a load that worked.
    f.action("load_profile")->trigger();
    QCOMPARE(recentEntries(f.window.get()).size(), 3);
}

void TestRecentAndDroppedProfiles::choosingAnEntryAsksToSaveFirst()
{
    Fixture f;
    const QString a = writeProfile(f.folder, "a.pfl", 480);
    const QString b = writeProfile(f.folder, "b.pfl", 960);
    f.dialog.results = {ScriptedFileDialog::chosen(a), ScriptedFileDialog::chosen(b)};
    f.action("load_profile")->trigger();
    f.action("load_profile")->trigger();
    QCOMPARE(f.raw(kParNominalVoltage), 960);
    // The fixture keeps all requests, here the two loads above, so the later check compares with
    // this count and not with zero.
    const int dialogs = f.dialog.requests.size();

    // Unsaved changes: the prompt comes first; "No" goes on with the file, as Load does.
    f.profile.modified = true;
    f.box.answers = {kAnswerNo};
    // The list is b, a at this point, so index 1 is a.
    recentMenu(f.window.get())->actions().at(1)->trigger();
    QCOMPARE(f.box.shown.size(), 1);
    QCOMPARE(f.box.shown.at(0).text, kSavePrompt);
    QCOMPARE(f.raw(kParNominalVoltage), 480);
    QVERIFY(!f.profile.modified);
    QCOMPARE(f.profile.fileName, QStringLiteral("a.pfl"));
    QCOMPARE(f.dialog.requests.size(), dialogs); // no file dialog
    QCOMPARE(recentEntries(f.window.get()), QStringList({entry(1, a), entry(2, b)}));

    // "Yes" saves first (in the save dialog's file), then loads.
    const QString kept = fileIn(f.folder, "kept.pfl");
    f.profile.modified = true;
    // 720 is in neither file, so reading 960 afterwards proves that b was loaded over the edit.
    f.setRaw(kParNominalVoltage, 720);
    f.box.answers = {kAnswerYes};
    f.dialog.results = {ScriptedFileDialog::chosen(kept)};
    // The list is a, b, so index 1 is b. Saving puts kept.pfl in front (kept, a, b) before the
    // load starts, and index 1 would then be a. That b is loaded all the same shows that the
    // chosen path holds, not its place in the list. Loading b then gives b, kept, a.
    recentMenu(f.window.get())->actions().at(1)->trigger();
    QCOMPARE(f.box.shown.size(), 2);
    QCOMPARE(f.raw(kParNominalVoltage), 960);
    // Opening read-only does not create a file, so this succeeds only if the save has written it.
    QVERIFY(QFile(kept).open(QIODevice::ReadOnly));
    QCOMPARE(recentEntries(f.window.get()), QStringList({entry(1, b), entry(2, kept), entry(3, a)}));

    // A listed file that is no longer a profile file gets Load's message and stays listed.
    {
        // The block ends the life of the QFile, so the text is on disk before the entry is chosen.
        QFile file(a);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("just text\r\n");
    }
    // The list is b, kept, a, so index 2 is the file that was just overwritten.
    recentMenu(f.window.get())->actions().at(2)->trigger();
    QCOMPARE(f.box.shown.size(), 3);
    QCOMPARE(f.box.shown.last().text, QStringLiteral("'%1' is not a valid Profile file").arg(a));
    QCOMPARE(f.raw(kParNominalVoltage), 960);
    QCOMPARE(recentEntries(f.window.get()).size(), 3);
}

void TestRecentAndDroppedProfiles::goneFileIsTakenOffWithANote()
{
    Fixture f;
    const QString a = writeProfile(f.folder, "a.pfl", 480);
    const QString b = writeProfile(f.folder, "b.pfl", 960);
    f.dialog.results = {ScriptedFileDialog::chosen(a), ScriptedFileDialog::chosen(b)};
    f.action("load_profile")->trigger();
    f.action("load_profile")->trigger();
    QVERIFY(QFile::remove(a));
    // Taken before the entry is chosen, to show afterwards that the window still names the same
    // profile.
    const QString title = test::ShownTitle(*f.window);

    // Unsaved changes are not asked about: nothing replaces them.
    f.profile.modified = true;
    // The list is b, a, so index 1 is the file that was removed. One box in all, the note, means
    // that the save prompt did not come although the profile is marked as modified.
    recentMenu(f.window.get())->actions().at(1)->trigger();
    QCOMPARE(f.box.shown.size(), 1);
    QCOMPARE(f.box.shown.at(0).text,
             QStringLiteral("'%1' is no longer there; the file was taken off the list of recent profiles.").arg(QDir::toNativeSeparators(a)));
    QCOMPARE(recentEntries(f.window.get()), QStringList({entry(1, b)}));
    // The path has to go from the settings as well, or the entry would be back at the next start.
    QCOMPARE(QSettings().value(QLatin1String(RecentProfiles::kSettingsKey)).toStringList(), QStringList({b}));
    QVERIFY(f.profile.modified);
    QCOMPARE(f.raw(kParNominalVoltage), 960);
    QCOMPARE(test::ShownTitle(*f.window), title);

    // The last one gone: the submenu is empty and disabled.
    QVERIFY(QFile::remove(b));
    recentMenu(f.window.get())->actions().at(0)->trigger();
    QCOMPARE(f.box.shown.size(), 2);
    QVERIFY(recentEntries(f.window.get()).isEmpty());
    QVERIFY(!recentMenu(f.window.get())->menuAction()->isEnabled());
}

void TestRecentAndDroppedProfiles::droppedProfileOpensAfterThePrompt()
{
    Fixture f;
    const QString a = writeProfile(f.folder, "a.pfl", 480);
    const std::unique_ptr<QMimeData> data(filesData({QUrl::fromLocalFile(a)}));
    f.profile.modified = true;
    f.box.answers = {kAnswerNo};

    // On a control that takes drops of text itself, too.
    QWidget *control = f.edit(0)->findChild<QLineEdit *>();
    // The line edit inside the first input field; a line edit takes dropped text by itself, so the
    // window has to get hold of the file before the control does.
    QVERIFY(control);
    QVERIFY(dragEnter(control, data.get()));
    QVERIFY(drop(control, data.get()));
    // The load may come after the drop event has returned, so this runs the event loop until the
    // value arrives or the time is up.
    QTRY_COMPARE(f.raw(kParNominalVoltage), 480);
    QCOMPARE(f.box.shown.size(), 1);
    QCOMPARE(f.box.shown.at(0).text, kSavePrompt);
    QVERIFY(f.dialog.requests.isEmpty());
    QCOMPARE(f.profile.fileName, QStringLiteral("a.pfl"));
    QCOMPARE(recentEntries(f.window.get()), QStringList({entry(1, a)}));

    // On the window itself; "Yes" and a cancelled save dialog stop the drop, as they stop Load: the
    // edits stay, unsaved and not replaced.
    const QString b = writeProfile(f.folder, "b.PFL", 960);
    const std::unique_ptr<QMimeData> other(filesData({QUrl::fromLocalFile(b)}));
    f.profile.modified = true;
    // No result is scripted for the save dialog, which makes it the cancelled one.
    f.box.answers = {kAnswerYes};
    QVERIFY(dragEnter(f.window.get(), other.get()));
    QVERIFY(drop(f.window.get(), other.get()));
    QTRY_COMPARE(f.box.shown.size(), 2);
    QCOMPARE(f.dialog.requests.size(), 1);
    QCOMPARE(f.dialog.requests.at(0).mode, FileDialogMode::Save);
    // Still the 480 of a.pfl and not the 960 of b.PFL, so the load did not follow the cancelled
    // save.
    QCOMPARE(f.raw(kParNominalVoltage), 480);
    QVERIFY(f.profile.modified);
    QCOMPARE(f.profile.fileName, QStringLiteral("a.pfl"));
}

void TestRecentAndDroppedProfiles::dropsThatAreRefused_data()
{
    // Each row is one drag that has to be refused as a whole. Two good files are refused too, and
    // the web and smb addresses end in .pfl, so the suffix alone is not enough: the file has to be
    // a local one.
    QTest::addColumn<QStringList>("files"); // names in the test folder, or whole addresses
    QTest::addRow("a text file") << QStringList{"a.txt"};
    QTest::addRow("no suffix") << QStringList{"a"};
    QTest::addRow("two profile files") << QStringList{"a.pfl", "b.pfl"};
    QTest::addRow("a web address") << QStringList{"https://example.org/a.pfl"};
    QTest::addRow("a file on another host") << QStringList{"smb://server/share/a.pfl"};
    QTest::addRow("no files") << QStringList{};
}

void TestRecentAndDroppedProfiles::dropsThatAreRefused()
{
    QFETCH(QStringList, files);
    Fixture f;
    QList<QUrl> urls;
    for (const QString &name : files) {
        // A colon marks a whole address, which is used as it is; the plain names have none and
        // become real files in the test folder.
        if (name.contains(QLatin1Char(':'))) {
            urls << QUrl(name);
            continue;
        }
        urls << QUrl::fromLocalFile(writeProfile(f.folder, name, 480));
    }
    // A drag with an empty list of files is still a drag of files.
    std::unique_ptr<QMimeData> data(filesData(urls));
    if (urls.isEmpty())
        data->setData(QStringLiteral("text/uri-list"), QByteArray());
    const int before = f.raw(kParNominalVoltage);
    QWidget *control = f.edit(0)->findChild<QLineEdit *>();
    QVERIFY(control);
    // The cast gives both elements the same type, which the braced list needs.
    for (QWidget *target : {static_cast<QWidget *>(f.window.get()), control}) {
        QVERIFY2(!dragEnter(target, data.get()), qPrintable(target->objectName()));
        // A real drag that was refused on entering would not go on to a drop. It is sent all the
        // same, so that the drop is shown to be refused on its own account.
        QVERIFY2(!drop(target, data.get()), qPrintable(target->objectName()));
    }
    // A load that was put off to the event loop would run now, before the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(f.raw(kParNominalVoltage), before);
    QVERIFY(f.box.shown.isEmpty());
    QVERIFY(recentEntries(f.window.get()).isEmpty());
    // The control must not have put the address into its field as text, either.
    QCOMPARE(f.edit(0)->text().contains(QLatin1String("pfl")), false);
}

void TestRecentAndDroppedProfiles::nothingIsTakenDuringATransfer()
{
    LinkedWindow w({}, 2);
    const QString a = writeProfile(w.folder, "a.pfl", 480);
    const QString b = writeProfile(w.folder, "b.pfl", 960);
    // Loading a.pfl gives the submenu an entry, so that it is enabled and can be seen to change,
    // and sets the value to 480; a drop of b.pfl that got through would turn it into 960.
    w.dialog.results = {ScriptedFileDialog::chosen(a)};
    w.action("load_profile")->trigger();
    QVERIFY(recentMenu(w.window.get())->menuAction()->isEnabled());
    w.run("connect_zlt");
    const std::unique_ptr<QMimeData> data(filesData({QUrl::fromLocalFile(b)}));

    bool triedDuringSend = false;
    // The timer is set before the transfer starts and fires from the event loop that runs while
    // w.run("Profile_to") waits. The flag takes the state of the link at that moment: if the
    // transfer were over by then, or the timer had not fired, it would stay false and the test
    // would fail instead of passing without having tried anything.
    QTimer::singleShot(20, w.window.get(), [&] {
        triedDuringSend = w.window->link().busy();
        QVERIFY(!recentMenu(w.window.get())->menuAction()->isEnabled());
        QVERIFY(!dragEnter(w.window.get(), data.get()));
        QVERIFY(!drop(w.window.get(), data.get()));
        // Calling trigger() on the entry reaches it without opening the disabled submenu.
        recentMenu(w.window.get())->actions().at(0)->trigger();
    });
    w.run("Profile_to");
    QVERIFY(triedDuringSend);
    QCoreApplication::processEvents();
    QCOMPARE(w.capsule.GetDataFromCapsule(0, kParNominalVoltage), 480);
    QCOMPARE(w.profile.fileName, QStringLiteral("a.pfl"));
    // The transfer may show boxes of its own, so their texts are checked and not their number.
    for (const auto &shown : w.box.shown)
        QVERIFY2(shown.text != kSavePrompt && !shown.text.contains(QLatin1String("b.pfl")), qPrintable(shown.text));

    // Idle again: both work.
    QVERIFY(recentMenu(w.window.get())->menuAction()->isEnabled());
    // Only the drag is tried here, without a drop, so the profile stays as it is for the checks
    // that follow.
    QVERIFY(dragEnter(w.window.get(), data.get()));

    // Nor while a dialog waits for an answer.
    bool refusedUnderDialog = false;
    // The answer has to be set up before the action is triggered, because the trigger does not
    // return until the dialog is closed. The flag stays false if the dialog never opens.
    test::answerModal<ProgramSettingsDialog>([&](ProgramSettingsDialog *dialog) {
        refusedUnderDialog = !dragEnter(w.window.get(), data.get()) && !drop(w.window.get(), data.get());
        dialog->reject();
    });
    w.action("Extra_Settings")->trigger();
    QVERIFY(refusedUnderDialog);
    QCoreApplication::processEvents();
    QCOMPARE(w.capsule.GetDataFromCapsule(0, kParNominalVoltage), 480);
}

void TestRecentAndDroppedProfiles::languageSettingRoundTrip()
{
    Fixture f;
    const QString germanNote = QStringLiteral("Die neue Sprache gilt ab dem nächsten Start von Kennwerk.");
    const QString englishNote = QStringLiteral("The new language takes effect the next time Kennwerk starts.");
    // One visit to the settings dialog, with what it has to show and leave behind. The steps build
    // on each other: what one stores is what the next one finds.
    struct Step
    {
        int choose;    ///< language to pick, -1: leave as shown
        bool ok;       ///< OK, else Cancel
        int shown;     ///< language the combo shows on opening
        QString note;  ///< the note after closing, empty for none
        QString stored;
    };
    // The note comes in the language just chosen, not in that of the running window, and only when
    // OK changes the setting. Nothing is stored at first, and English is shown. Step 1 stores "de"
    // with the German note; step 2 confirms it without a note; step 3 picks English but cancels,
    // so "de" stays; step 4 stores "en" with the English note.
    const QList<Step> steps = {
        {Language::kGerman, true, Language::kEnglish, germanNote, "de"},
        {-1, true, Language::kGerman, {}, "de"},
        {Language::kEnglish, false, Language::kGerman, {}, "de"},
        {Language::kEnglish, true, Language::kGerman, englishNote, "en"},
    };
    for (const Step &step : steps) {
        // Neither a language nor the -1 of Step::choose, so the comparison below fails if the
        // dialog was not reached.
        int shown = -2;
        QStringList items;
        test::answerModal<ProgramSettingsDialog>([&](ProgramSettingsDialog *dialog) {
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("LanguageCombo"));
            if (!combo) {
                QTest::qFail("no LanguageCombo", __FILE__, __LINE__);
                dialog->reject();
                return;
            }
            shown = combo->currentData().toInt();
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            // The item is found by the language number it carries, so the order of the items in
            // the combo does not matter.
            if (step.choose >= 0)
                combo->setCurrentIndex(combo->findData(step.choose));
            if (step.ok)
                dialog->accept();
            else
                dialog->reject();
        });
        // The boxes add up over the steps, so each step is measured against the count before it:
        // 1, 1, 1 and 2 in the end.
        const qsizetype boxes = f.box.shown.size();
        f.action("Extra_Settings")->trigger();
        QCOMPARE(shown, step.shown);
        QCOMPARE(items, QStringList({"Deutsch (German)", "English"}));
        QCOMPARE(f.box.shown.size(), boxes + (step.note.isEmpty() ? 0 : 1));
        if (!step.note.isEmpty())
            QCOMPARE(f.box.shown.last().text, step.note);
        QCOMPARE(QSettings().value(QLatin1String(kLanguageSettingKey)).toString(), step.stored);
        // Takes effect at the next start only.
        QCOMPARE(f.child<QMenu>("Profile_Mnu")->title(), QStringLiteral("&Profile"));
    }
}

void TestRecentAndDroppedProfiles::germanChoiceGivesGermanCaptions()
{
    // The stored language and the one asked for differ on purpose, so that each check below can
    // tell which of the two was used.
    QSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("en"));
    const LanguageChoice choice = ChooseLanguage(QStringLiteral("de"), QSettings().value(QLatin1String(kLanguageSettingKey)).toString());
    QVERIFY(choice.ok());
    Fixture f({}, choice.offset);
    QCOMPARE(f.child<QMenu>("Profile_Mnu")->title(), QStringLiteral("&Kennlinie"));
    QCOMPARE(f.child<QMenu>("Help")->title(), QStringLiteral("&Hilfe"));
    QCOMPARE(f.action("load_profile")->text(), QStringLiteral("Datei &laden..."));
    QCOMPARE(recentMenu(f.window.get())->title(), QStringLiteral("Zuletzt geöffnete &Profile"));
    // The command line does not change what is stored.
    QCOMPARE(QSettings().value(QLatin1String(kLanguageSettingKey)).toString(), QStringLiteral("en"));

    // The settings dialog speaks German too, and shows the stored language, not this run's.
    QString label;
    // Stands for "not read", so a missing combo cannot pass for a language.
    int shown = -1;
    test::answerModal<ProgramSettingsDialog>([&](ProgramSettingsDialog *dialog) {
        if (auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("LanguageCombo"))) {
            shown = combo->currentData().toInt();
            for (QLabel *l : dialog->findChildren<QLabel *>()) {
                // The label is found through its buddy, the control that its shortcut leads to, so
                // this also checks that the two are tied together.
                if (l->buddy() == combo)
                    label = l->text();
            }
        }
        dialog->reject();
    });
    f.action("Extra_Settings")->trigger();
    QCOMPARE(shown, Language::kEnglish);
    QCOMPARE(label, QStringLiteral("Sprache der &Oberfläche:"));
}

void TestRecentAndDroppedProfiles::germanRunTranslatesQtsOwnDialogs()
{
    // A new button box is made for each call, because the text is looked up when the button is
    // created; one made earlier would not show what StartLanguage has installed since.
    auto cancelText = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        return buttons.button(QDialogButtonBox::Cancel)->text();
    };
    const QString english = cancelText();
    auto start = [](const QString &language) {
        QCommandLineParser parser;
        AddLanguageOption(parser);
        // parse() reports an error by its result, where process() would end the test program. The
        // first string is the program's name, which the parser skips. The -1 keeps a parser error
        // apart from the empty result for an unknown language.
        if (!parser.parse({QStringLiteral("kennwerk"), QStringLiteral("--lang"), language}))
            return std::optional<int>(-1);
        return StartLanguage(*qobject_cast<QApplication *>(QCoreApplication::instance()), parser);
    };
    // English comes first and must leave Qt's text as it was. German comes last, since its
    // translators stay installed in the application and would change what the other checks see.
    QCOMPARE(start(QStringLiteral("en")), std::optional<int>(Language::kEnglish));
    QCOMPARE(cancelText(), english);
    QCOMPARE(start(QStringLiteral("xx")), std::nullopt);
    QCOMPARE(start(QStringLiteral("de")), std::optional<int>(Language::kGerman));
    // Read while the translators are in place but compared only after they are gone: a failed
    // QCOMPARE leaves the function at once and would skip the removal.
    QString german = cancelText();
    // Taken off again, so that the tests after this one see Qt's own English.
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // Where the shortcut mark stands in the text can differ by platform, so it is taken out before
    // comparing.
    QCOMPARE(german.remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
}

void TestRecentAndDroppedProfiles::wrongLanguageOnTheCommandLineExitsWith2()
{
    // An empty folder for the settings, so that the program does not read those of the user who
    // runs the tests.
    QTemporaryDir home;
    QProcess program;
    // The rest of the environment is kept, as the program may need it to find its libraries;
    // offscreen lets it run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KENNWERK_APP), {QStringLiteral("--lang"), QStringLiteral("xx")});
    QVERIFY(program.waitForStarted(10000));
    // A program that ignored the wrong language would open its window and run on. The time limit
    // turns that into a failure, and the kill keeps the process from outliving the test.
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished(5000);
        QFAIL("kennwerk --lang xx did not end by itself");
    }
    // Checked before the exit code, which means something only if the program did not crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // The message has to name both the option and the rejected value, and it belongs on the error
    // output; the standard output stays empty.
    QVERIFY2(errors.contains(QLatin1String("--lang")) && errors.contains(QLatin1String("'xx'")), qPrintable(errors));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

// Makes the QApplication that the widgets need and that germanRunTranslatesQtsOwnDialogs passes to
// StartLanguage.
QTEST_MAIN(TestRecentAndDroppedProfiles)
#include "tst_recent_and_dropped_profiles.moc"
