/*
 * Drives the whole main window through its actions and editors, while a scripted message box and
 * file dialog answer in place of the user. Each test builds a fixture, in some cases from a
 * default profile text, acts on a widget, and then compares what is shown with the raw numbers in
 * the capsule and with the profile's modified flag. Answers and dialog results have to be queued
 * before the command that uses them, because the command runs to its end inside trigger() or
 * close(). Tests of saving read the file back into a fresh capsule, so that the window's own state
 * cannot hide a loss.
 */
#include "window_title.h"
#include "program_settings_for_tests.h"
#include "application_font.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QListWidget>
#include <QScrollBar>
#include <QAbstractSpinBox>
#include <QApplication>
#include "connection_dot.h"
#include "led_button.h"
#include <QTest>

using namespace kw;

using Fixture = test::MainWindowFixture;
using test::profileText;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useProgramSettings(); }
    // Qt Test pairs a slot with the one of the same name ending in _data and runs the test once
    // for each row that it adds.
    void startUp_data();
    void startUp();
    void unreadableSettingsAreSaidAtStart_data();
    void unreadableSettingsAreSaidAtStart();
    void captionsAndMenus();
    void editingMarksTheProfileAndRoundsToRawUnits_data();
    void editingMarksTheProfileAndRoundsToRawUnits();
    void savePrompt_data();
    void savePrompt();
    void closeWithFailedSaveStaysOpen();
    void saveAndLoadRoundTrip();
    void operationMode_data();
    void operationMode();
    void reductionModeSwitchesThePair();
    void temperatureSensors();
    void maximisingGivesTheLargestSize();
    void messagesGoThroughTheService();
    void editorsShowWhatTheProfileHolds();
    void conditionListByKeyboardAndInFull();
    void firstEditorHasTheFocusAtStart();
    void tabStopsOnlyAtInputs();
    void captionsAreReadOnlyLabelsThatFitTheFont_data();
    void captionsAreReadOnlyLabelsThatFitTheFont();
};

void TestMainWindow::startUp_data()
{
    QTest::addColumn<QByteArray>("defaultIni");
    QTest::addColumn<double>("nominalVoltage");
    QTest::addRow("built-in defaults without default.ini") << QByteArray() << 72.0;
    // Voltages are held in twentieths of a volt: raw 960 / 20 = 48.0, and the built-in 72.0 is raw
    // 1440.
    QTest::addRow("default.ini") << profileText({{kParNominalVoltage, 960}}) << 48.0;
    // The entry asks for 48 but stands under no section header. Seeing 72.0 shows that the text
    // was refused as a whole and not read in part.
    QTest::addRow("invalid default.ini gives the defaults") << QByteArray("Batterie_Nennspannung=48\r\n") << 72.0;
}

void TestMainWindow::startUp()
{
    QFETCH(QByteArray, defaultIni);
    QFETCH(double, nominalVoltage);
    Fixture f(defaultIni);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.window->objectName(), "kennlinie");
    QCOMPARE(test::ShownTitle(*f.window), "OMVIK Kennwerk ZLT5");
    QCOMPARE(f.edit(0)->value(), nominalVoltage);
    QCOMPARE(f.edit(1)->value(), -0.3);
    QCOMPARE(f.edit(11)->value(), 24.0);
    // Filling the editors from the defaults must not count as an edit. This holds for the refused
    // default.ini too, which also brings up no message.
    QVERIFY(!f.profile.modified);
    QVERIFY(f.box.shown.isEmpty());
    // Not connected: only Connect talks to the charger.
    QVERIFY(f.action("connect_zlt")->isEnabled());
    for (const char *name : {"disconnect_zlt", "Profile_from", "Profile_to", "info_zlt"})
        QVERIFY2(!f.action(name)->isEnabled(), name);
    QVERIFY(f.child<QLabel>("status_fenster_0")->isVisible());
    QVERIFY(!f.child<QLabel>("status_fenster_1")->isVisible());
    QCOMPARE(f.child<QLineEdit>("ZLTTyp")->text(), " - - -");
    QVERIFY(!f.child<ConnectionDot>("ConnectionDot")->connected());
    QCOMPARE(f.child<ConnectionDot>("ConnectionDot")->accessibleName(), "Not connected");
}

void TestMainWindow::unreadableSettingsAreSaidAtStart_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("settingsAreAFolder");
    QTest::addColumn<QString>("said"); ///< the status line at start, %1 for the settings file
    QTest::addRow("English") << int(Language::kEnglish) << true
                             << "The settings file %1 could not be read (it is a folder). The defaults are used; check "
                                "or remove the file.";
    QTest::addRow("German") << int(Language::kGerman) << true
                            << QString::fromUtf8("Die Einstellungsdatei %1 konnte nicht gelesen werden (es ist ein Ordner). "
                                                 "Es gelten die Voreinstellungen; prüfen oder entfernen Sie die Datei.");
    QTest::addRow("readable settings") << int(Language::kEnglish) << false << QString();
}

void TestMainWindow::unreadableSettingsAreSaidAtStart()
{
    QFETCH(int, language);
    QFETCH(bool, settingsAreAFolder);
    QFETCH(QString, said);
    // Settings of this test alone: a folder in place of the shared test settings would fail the others.
    QTemporaryDir config;
    // setPath acts only on QSettings objects created afterwards, so it comes before both the file
    // name query and the fixture.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    // The guard also runs when a failed check returns early. It is declared after the temporary
    // folder, so the path is put back before that folder is deleted.
    const auto restore = qScopeGuard([] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
    const QString file = QSettings().fileName();
    // If the redirection had no effect, the code below would put a folder or a file in the place
    // of the shared test settings. The test stops here instead.
    QVERIFY2(file.startsWith(config.path()), qPrintable(file));
    if (settingsAreAFolder) {
        // Makes a folder with the very name of the settings file, so it exists but cannot be read
        // as a file.
        QVERIFY(QDir().mkpath(file));
    } else {
        // Opening a file for writing does not create its parent folders, so they are made first.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile settings(file);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        QVERIFY(settings.write("[serial]\ndevice=/dev/ttyX\n") > 0);
    }
    Fixture f({}, language);
    // The empty text has no %1, and arg() would print a warning for it, hence the separate case.
    QCOMPARE(f.window->statusBar()->currentMessage(), said.isEmpty() ? QString() : said.arg(file));
}

void TestMainWindow::captionsAndMenus()
{
    Fixture f;
    const QList<std::pair<const char *, QString>> captions = {
        {"TextUnenn", "Nominal battery voltage  [V]"},
        {"TextTempKoeff", "Temperature coefficient of the gassing voltage  [%/°C]"},
        {"TextMaxIBoost", "Ext. mains current for full Booster Power  [A]"},
        {"TextZeitUeb", "Charging time longer than  [h]"},
        {"TextBatTempDerat", "Battery temperature derating  [A/°C]"},
    };
    // The captions are looked up as QLineEdit because they are read-only edit boxes, not labels.
    for (const auto &[name, text] : captions)
        QCOMPARE(f.child<QLineEdit>(QLatin1String(name))->text(), text);
    QCOMPARE(f.child<QLabel>("LabelAllg")->text(), "  General settings  ");
    QCOMPARE(f.child<QLabel>("status_fenster_1")->text(), "Connected ");

    const QList<std::tuple<const char *, QString, QKeySequence>> items = {
        {"new_profile", "&New", QKeySequence("Ctrl+N")},
        {"load_profile", "L&oad file...", QKeySequence("Ctrl+O")},
        {"save_profile", "&Save file", QKeySequence("Ctrl+S")},
        {"Profile_from", "&Receive from ZLT", QKeySequence("F6")},
        {"Profile_to", "Send &to ZLT", QKeySequence("F7")},
        {"connect_zlt", "&Connect to ZLT", QKeySequence("F4")},
        {"disconnect_zlt", "&Disconnect from ZLT", QKeySequence("F5")},
        {"HelpF1", "Kennwerk &Help", QKeySequence("F1")},
        {"HelpAbout", "&About Kennwerk...", QKeySequence()},
        {"choose_port", "Serial &port...", QKeySequence()},
    };
    for (const auto &[name, text, key] : items) {
        QCOMPARE(f.action(name)->text(), text);
        QCOMPARE(f.action(name)->shortcut(), key);
    }
    // An item that would do nothing is not offered: charger info without a charger.
    QVERIFY(!f.action("info_zlt")->isEnabled());
    for (const char *name : {"Extra_Options", "show_comment", "HelpF1", "HelpContents", "HelpAbout"})
        QVERIFY2(f.action(name)->isEnabled(), name);
    QVERIFY(!f.action("save_as")->isVisible());
    QCOMPARE(f.action("save_as")->text(), "Save &as new file...");

    auto *sections = f.child<QComboBox>("ComboAbschnitt");
    QCOMPARE(sections->count(), 7);
    QCOMPARE(sections->itemText(0), " Section 1");
    QCOMPARE(sections->itemText(6), " Section 7");
}

void TestMainWindow::editingMarksTheProfileAndRoundsToRawUnits_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("shown");
    // This editor stores two units per step of 1.0: 25.25 * 2 = 50.5, a tie that goes to the even
    // 50 and is shown as 25.0.
    QTest::addRow("half down to even") << 2 << "25.25" << 23 << 50 << 25.0;
    // 25.75 * 2 = 51.5 is a tie as well, and its even neighbour is 52, shown as 26.0. Plain
    // rounding up would pass this row but fail the one before.
    QTest::addRow("half up to even") << 2 << "25.75" << 23 << 52 << 26.0;
    // The scale is -100, so the negative coefficient is stored as a positive number: -0.45 * -100
    // = 45.
    QTest::addRow("negative scale") << 1 << "-0.45" << 21 << 45 << -0.45;
    // 800 is cut to the editor's limit of 720.0 before it is stored: 720 * 20 = 14400.
    QTest::addRow("above the range goes to the limit") << 8 << "800" << 35 << 14400 << 720.0;
    // Shown in hours, stored in minutes: 1.5 * 60 = 90.
    QTest::addRow("hours in minutes") << 11 << "1.5" << 38 << 90 << 1.5;
}

void TestMainWindow::editingMarksTheProfileAndRoundsToRawUnits()
{
    QFETCH(int, edit);
    QFETCH(QString, typed);
    QFETCH(int, id);
    QFETCH(int, raw);
    QFETCH(double, shown);
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Read before typing, because the expected modified flag depends on whether the raw number
    // changes, not on whether something was typed.
    const int before = f.raw(id);
    Fixture::type(f.edit(edit), typed);
    QCOMPARE(f.raw(id), raw);
    QCOMPARE(f.edit(edit)->value(), shown);
    // A value that rounds to what the profile held already is no change.
    QCOMPARE(f.profile.modified, raw != before);
}

void TestMainWindow::savePrompt_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("answers");
    // When false, no result is queued for the file dialog. The rows with a cancelled dialog after
    // Yes rest on that.
    QTest::addColumn<bool>("saveChosen");
    QTest::addColumn<bool>("saved");
    // Whether the command carried on after the question. For close it is also the expected return
    // value of close().
    QTest::addColumn<bool>("wentOn");
    QTest::addRow("New, No discards") << "new_profile" << QList<int>{kAnswerNo} << false << false << true;
    QTest::addRow("New, Yes saves first") << "new_profile" << QList<int>{kAnswerYes} << true << true << true;
    // Cancel, in the question or in the save dialog after Yes, stops the command and keeps the edits.
    QTest::addRow("New, Yes then cancelled dialog stops") << "new_profile" << QList<int>{kAnswerYes} << false << false << false;
    QTest::addRow("New, Cancel stops") << "new_profile" << QList<int>{kAnswerCancel} << false << false << false;
    QTest::addRow("close, Cancel stays open") << "close" << QList<int>{kAnswerCancel} << false << false << false;
    QTest::addRow("close, Yes then cancelled dialog stays open") << "close" << QList<int>{kAnswerYes} << false << false
                                                                  << false;
    QTest::addRow("close, No discards") << "close" << QList<int>{kAnswerNo} << false << false << true;
    QTest::addRow("close, Yes saves") << "close" << QList<int>{kAnswerYes} << true << true << true;
    QTest::addRow("Load, No goes to the load dialog") << "load_profile" << QList<int>{kAnswerNo} << false << false << true;
}

void TestMainWindow::savePrompt()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, answers);
    QFETCH(bool, saveChosen);
    QFETCH(bool, saved);
    QFETCH(bool, wentOn);
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.answerNominalVoltage("btnChangeNomVolt");
    // 48 V is raw 960 against the default 1440, a real change. Without one the profile would stay
    // unmodified and there would be no reason to ask.
    Fixture::type(f.edit(0), "48");
    QVERIFY(f.profile.modified);

    const QString target = f.folder.filePath("saved.pfl");
    f.box.answers = answers;
    if (saveChosen)
        f.dialog.results = {test::ScriptedFileDialog::chosen(target)};
    if (command == "close")
        QCOMPARE(f.window->close(), wentOn);
    else
        f.action(qPrintable(command))->trigger();

    // Exactly one message: the question about the nominal voltage, answered above, is not counted
    // in this box.
    QCOMPARE(f.box.shown.size(), 1);
    QCOMPARE(f.box.shown.first().text, "Would you like to save the current profile?");
    QCOMPARE(f.box.shown.first().buttons, MessageButtons::YesNoCancel);
    QCOMPARE(QFile::exists(target), saved);
    if (saved) {
        // A fresh capsule shows what reached the file, independent of what the window still holds.
        Capsule reread;
        QString comment;
        QCOMPARE(LoadProfileFile(reread, comment, target), int(kProfileRecognised));
        QCOMPARE(reread.GetDataFromCapsule(0, kParNominalVoltage), 960);
    }
    if (!wentOn) {
        // A stopped command must leave the typed 48 V in place, still marked as unsaved.
        QCOMPARE(f.raw(kParNominalVoltage), 960);
        QVERIFY(f.profile.modified);
        QVERIFY(f.window->isVisible());
    } else if (command == "new_profile") {
        // New goes back to the built-in 72 V, raw 1440, and the result counts as unmodified.
        QCOMPARE(f.raw(kParNominalVoltage), 1440);
        QVERIFY(!f.profile.modified);
        QCOMPARE(test::ShownTitle(*f.window), "OMVIK Kennwerk ZLT5 - New Profile");
    }
}

void TestMainWindow::closeWithFailedSaveStaysOpen()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.answerNominalVoltage("btnChangeNomVolt");
    Fixture::type(f.edit(0), "48");
    f.box.answers = {kAnswerYes};
    // The dialog does return a path, but its folder does not exist. The failure therefore comes
    // from the write and not from a cancelled choice.
    f.dialog.results = {test::ScriptedFileDialog::chosen(f.folder.filePath("missing/folder/x.pfl"))};
    // A failed save has to stop the close just as Cancel does, or the edits would be lost with the
    // window.
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    QVERIFY(f.profile.modified);
    QCOMPARE(f.box.shown.size(), 2); // the prompt, then the failed write
    QCOMPARE(f.box.shown.last().text, "Path not found: " + f.folder.filePath("missing/folder/x.pfl"));
}

void TestMainWindow::saveAndLoadRoundTrip()
{
    // The folder is static so that it lasts until the program ends. A plain local would be
    // deleted, with its contents, as soon as the lambda returned.
    const QString path = [] {
        static QTemporaryDir dir;
        return dir.filePath("round.pfl");
    }();
    {
        Fixture f;
        f.answerNominalVoltage("btnChangeNomVolt");
        Fixture::type(f.edit(0), "48");
        Fixture::type(f.edit(4), "12.5");
        // Selects Booster before editor 12 is used, since that editor is shown only in this mode.
        f.child<QComboBox>("ComboBetriebsart")->setCurrentIndex(1);
        Fixture::type(f.edit(12), "3.3");
        f.dialog.results = {test::ScriptedFileDialog::chosen(path)};
        f.action("save_profile")->trigger();
        QVERIFY(!f.profile.modified);
        QCOMPARE(f.profile.fileName, "round.pfl");
        // The first 22 characters are the fixed part, up to and including the dash and blank; only
        // these are compared.
        QCOMPARE(test::ShownTitle(*f.window).left(22), "OMVIK Kennwerk ZLT5 - ");
    }
    // The first window is gone by now, so the values checked below can come only from the file.
    Fixture f;
    f.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    f.action("load_profile")->trigger();
    QCOMPARE(f.edit(0)->value(), 48.0);
    QCOMPARE(f.edit(4)->value(), 12.5);
    QCOMPARE(f.edit(12)->value(), 3.3);
    QCOMPARE(f.child<QComboBox>("ComboBetriebsart")->currentIndex(), 1);
    QCOMPARE(f.raw(28), 200);
    QVERIFY(!f.profile.modified);
    // The new window has no unsaved edits, so no save dialog comes first and the first request is
    // the load itself.
    QCOMPARE(f.dialog.requests.first().mode, FileDialogMode::Load);
}

void TestMainWindow::operationMode_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("mainsCurrentShown");
    QTest::addColumn<bool>("boosterShown");
    QTest::addColumn<int>("heightTwips");
    // Only Auto shows the profile area, and the larger height limit makes room for it.
    QTest::addRow("Auto") << 0 << 0 << true << false << 8850;
    QTest::addRow("Booster") << 1 << 1 << true << true << 4550;
    QTest::addRow("CAN") << 2 << 2 << false << false << 4550;
    QTest::addRow("5 is shown as CAN and kept as 2") << 5 << 2 << false << false << 4550;
}

void TestMainWindow::operationMode()
{
    QFETCH(int, stored);
    QFETCH(int, index);
    QFETCH(bool, mainsCurrentShown);
    QFETCH(bool, boosterShown);
    QFETCH(int, heightTwips);
    Fixture f(profileText({{kParOperationMode, stored}}));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.child<QComboBox>("ComboBetriebsart")->currentIndex(), index);
    // Compared with the index, not with the stored number: a stored 5 is corrected to 2 in the
    // capsule itself, and the next check shows that this does not mark the profile.
    QCOMPARE(f.raw(kParOperationMode), index);
    QVERIFY(!f.profile.modified);
    QCOMPARE(f.edit(4)->isVisible(), mainsCurrentShown);
    QCOMPARE(f.child<QLineEdit>("TextMaxINetz")->isVisible(), mainsCurrentShown);
    QCOMPARE(f.edit(12)->isVisible(), boosterShown);
    QCOMPARE(f.edit(13)->isVisible(), boosterShown);
    QCOMPARE(f.window->maxFormHeightTwips(), heightTwips);
    QCOMPARE(f.child<QWidget>("ProfileArea")->isVisible(), index == 0);

    // The user's selection stores the mode and marks the profile.
    f.child<QComboBox>("ComboBetriebsart")->setCurrentIndex(index == 0 ? 2 : 0);
    QCOMPARE(f.raw(kParOperationMode), index == 0 ? 2 : 0);
    QVERIFY(f.profile.modified);
}

void TestMainWindow::reductionModeSwitchesThePair()
{
    Fixture f;
    auto *mode = f.child<QComboBox>("Reduktions_art");
    QCOMPARE(f.edit(5)->value(), -4.0);
    QCOMPARE(f.edit(6)->value(), 50.0);
    mode->setCurrentIndex(1);
    QCOMPARE(f.child<QLineEdit>("TextBatTempDerat")->text(), "Hysteresis: switch on below  [°C]");
    // The same two editors now show the other pair of values, and their caption and range change
    // with it.
    QCOMPARE(f.edit(5)->value(), 44.0);
    QCOMPARE(f.edit(6)->value(), 45.0);
    QCOMPARE(f.edit(5)->minimum(), 19.0);
    QCOMPARE(f.raw(29), 1);
    // Both pairs stay in the capsule; the editors change only the pair shown.
    QCOMPARE(f.raw(30), 400);
    QCOMPARE(f.raw(31), 100);
    Fixture::type(f.edit(5), "40");
    // Hysteresis temperatures are stored in half degrees: 40 * 2 = 80.
    QCOMPARE(f.raw(32), 80);
    mode->setCurrentIndex(0);
    QCOMPARE(f.edit(5)->value(), -4.0);
    // Switching back does not reset the hidden pair; the 80 typed before is still there.
    QCOMPARE(f.raw(32), 80);
    QCOMPARE(f.child<QLineEdit>("TextBatTempDerat")->text(), "Battery temperature derating  [A/°C]");

    // A stored 3 is shown as Hysteresis and kept as 1.
    Fixture g(profileText({{29, 3}}));
    QCOMPARE(g.child<QComboBox>("Reduktions_art")->currentIndex(), 1);
    // The stored 3 is replaced by 1 on loading, so the capsule and the list agree.
    QCOMPARE(g.raw(29), 1);
}

void TestMainWindow::temperatureSensors()
{
    // With 0 no sensor is ticked, and the controls that need a battery temperature have to be
    // disabled.
    Fixture f(profileText({{kParTempSensors, 0}}));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QList<QWidget *> dependent = {f.edit(1), f.edit(2), f.edit(5), f.edit(6), f.edit(7),
                                        f.child<QComboBox>("Reduktions_art")};
    for (QWidget *w : dependent)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

    // "#2" is the tens digit; ticking it enables the temperature controls at once.
    QTest::mouseClick(f.child<QCheckBox>("CheckTempSens_1"), Qt::LeftButton);
    // The sensors share one number with a decimal digit for each box: ticking #2 alone gives 10.
    QCOMPARE(f.raw(kParTempSensors), 10);
    for (QWidget *w : dependent)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(f.child<QCheckBox>("CheckTempSens_0"), Qt::LeftButton);
    // The first box is the ones digit, so 10 + 1 = 11. Ticking it must keep the tens digit.
    QCOMPARE(f.raw(kParTempSensors), 11);
    QVERIFY(!f.child<QCheckBox>("CheckTempSens_2")->isChecked());
    QVERIFY(f.profile.modified);
}

void TestMainWindow::maximisingGivesTheLargestSize()
{
    Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->showMaximized();
    // The window system handles maximising later, so the state is polled. The window is expected
    // to leave the maximised state by itself and take its maximum size instead.
    QTRY_VERIFY(!f.window->isMaximized());
    QTRY_COMPARE(f.window->size(), f.window->maximumSize());
    // At 96 dpi a pixel is 15 twips, so the check allows for one pixel lost in converting between
    // the two units.
    QVERIFY(f.window->sizeInTwips().width() >= MainWindow::kMaxWidthTwips - 15);
    QVERIFY(f.window->sizeInTwips().height() >= MainWindow::kFullHeightTwips - 15);
}

void TestMainWindow::messagesGoThroughTheService()
{
    Fixture f;
    f.box.answers = {kAnswerNo};
    // The scripted answer must come back unchanged as the return value, which is how callers learn
    // what the user chose.
    QCOMPARE(f.window->ShowMessageByCode(kMsgSaveProfilePrompt, QString()), int(kAnswerNo));
    QCOMPARE(f.box.shown.size(), 1);
    QCOMPARE(f.box.shown.first().caption, "OMVIK Kennwerk ZLT5 V2");
}

// A value outside an editor's range is shown as stored (and marked), never as the editor's limit; it is
// saved as it is.
void TestMainWindow::editorsShowWhatTheProfileHolds()
{
    // Three ways to miss a range: text that is no number, 1500 V against a limit of 720, and 1440
    // V in a section.
    Fixture f(QByteArray("[Omvik Vovoviduzo]\r\n[Allgemeine Einstellungen]\r\nBatterie_Nennspannung=abc\r\n"
                         "Batt_Spannung_Ueber=1500\r\n[Abschnitt 1]\r\nMax_Lade_Spannung=1440\r\n"));
    QVERIFY(f.showWindow());
    // A value that cannot be read as a number becomes 0, which is below the editor's range and so
    // is marked as well.
    QCOMPARE(f.raw(kParNominalVoltage), 0);
    QCOMPARE(f.edit(0)->text(), "0.0");
    QVERIFY(f.edit(0)->outOfRange());
    QCOMPARE(f.edit(8)->text(), "1500.0");
    QVERIFY(f.edit(8)->outOfRange());
    QVERIFY(f.edit(8)->toolTip().contains("720.0"));
    auto *maxVoltage = f.child<NumEdit>("num1_2");
    QCOMPARE(maxVoltage->text(), "1440.0");
    QVERIFY(maxVoltage->outOfRange());
    // The file has no entry for this editor, and a value that was merely left out is not marked.
    QVERIFY(!f.edit(4)->outOfRange());

    // Nothing is written back: the profile is unmodified and saves what it holds.
    QVERIFY(!f.profile.modified);
    f.dialog.results = {test::ScriptedFileDialog::chosen(f.folder.filePath("out.pfl"))};
    f.action("save_profile")->trigger();
    Capsule saved;
    QString comment;
    QCOMPARE(LoadProfileFile(saved, comment, f.folder.filePath("out.pfl")), int(kProfileRecognised));
    QCOMPARE(saved.GetDataFromCapsule(0, kParNominalVoltage), 0);
    // 1500 * 20 = 30000. Had the editor's limit been written back, this would be 14400.
    QCOMPARE(saved.GetDataFromCapsule(0, 35), 30000);
}

void TestMainWindow::conditionListByKeyboardAndInFull()
{
    Fixture f;
    QVERIFY(f.showWindow());
    auto *list = f.child<QListWidget>("BedingTypVW");
    QVERIFY(list);
    QCOMPARE(list->count(), 10);
    // All ten types in sight without scrolling.
    QVERIFY(list->visualItemRect(list->item(list->count() - 1)).bottom() <= list->viewport()->height());
    QVERIFY(!list->verticalScrollBar()->isVisible());

    const int countId = SectionBaseId(1) + kSecForwardCount;
    // The count found at the start is kept, because the new conditions are appended after those
    // already there.
    const int before = f.raw(countId);
    list->setFocus();
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Space);
    // Return and Space each add the current type once. Selecting the row alone adds nothing, or
    // the count would rise by more than two.
    QCOMPARE(f.raw(countId), before + 2);
    // A condition takes three consecutive ids, so with one present the new type is at offset 3 * 1
    // = 3. The list item carries the number that is stored there.
    QCOMPARE(f.raw(SectionBaseId(1) + kSecFirstCondition + 3 * before), list->item(2)->data(Qt::UserRole).toInt());
}

void TestMainWindow::firstEditorHasTheFocusAtStart()
{
    Fixture f;
    QVERIFY(f.showWindow());
    // Qt reports a focus widget only for an active window, so the window is made active first.
    QApplication::setActiveWindow(f.window.get());
    QTRY_COMPARE(QApplication::focusWidget(), f.edit(0));
    // The whole text is selected, so the first key typed replaces the value instead of adding to
    // it.
    QCOMPARE(f.edit(0)->findChild<QLineEdit *>()->selectedText(), f.edit(0)->text());
}

void TestMainWindow::tabStopsOnlyAtInputs()
{
    // Two conditions in section 1: their thresholds and the AND/OR switch between them are in sight.
    const int first = SectionBaseId(1);
    // Count 2, then the types of both conditions, three ids apart. Tab skips hidden widgets, so
    // without these the threshold and AND/OR inputs could not be found on the chain.
    Fixture f(profileText({{first + kSecForwardCount, 2},
                           {first + kSecFirstCondition, kCondVoltageAbove},
                           {first + kSecFirstCondition + 3, kCondSectionTimeAbove}}));
    QVERIFY(f.showWindow());
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QWidget *start = f.edit(0);
    start->setFocus(Qt::TabFocusReason);

    // Walk the whole Tab chain once round.
    QList<QWidget *> stops;
    // The limit of 200 ends the walk if Tab never comes back to the start; the focus check after
    // the loop then fails.
    for (int i = 0; i < 200; ++i) {
        // The key goes to whichever widget has the focus now, so every step continues from the
        // last stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *stop = QApplication::focusWidget();
        QVERIFY(stop);
        if (stop == start)
            break;
        QVERIFY2(!stops.contains(stop), qPrintable(stop->objectName())); // a chain, not a loop elsewhere
        stops << stop;
    }
    QCOMPARE(QApplication::focusWidget(), start);
    for (QWidget *stop : stops) {
        const QString name = stop->objectName();
        // No status LED, no caption box, no status display.
        QVERIFY2(!qobject_cast<LedButton *>(stop), qPrintable(name));
        auto *box = qobject_cast<QLineEdit *>(stop);
        // Editable line edits may be stops. For other kinds of widget the cast gives null and this
        // check passes.
        QVERIFY2(!box || !box->isReadOnly(), qPrintable(name));
        QVERIFY2(!qobject_cast<QLabel *>(stop), qPrintable(name));
    }
    // Every input is on it, the switch between the conditions too.
    for (const char *input : {"CWNumEdit1_8", "num1_1", "num1_2", "BedVorwWert_1", "BedVorwWert_2", "AndOrButton_1",
                              "BedingTypVW", "Reduktions_art", "CheckTempSens_0"})
        QVERIFY2(stops.contains(f.child<QWidget>(QLatin1String(input))), input);
    // The LEDs are still set by a click.
    auto *led = f.child<LedButton>("LEDButton_1");
    const int ledRow = first + kSecCurrentLed;
    const int before = f.raw(ledRow);
    QTest::mouseClick(led, Qt::LeftButton);
    QVERIFY(f.raw(ledRow) != before);
    // The LED does take the focus from a click, although the walk above showed that Tab passes it
    // by.
    QVERIFY(led->hasFocus());
}

void TestMainWindow::captionsAreReadOnlyLabelsThatFitTheFont_data()
{
    QTest::addColumn<qreal>("pointSize");
    QTest::addRow("9 pt") << 9.0;
    QTest::addRow("16 pt") << 16.0;
}

void TestMainWindow::captionsAreReadOnlyLabelsThatFitTheFont()
{
    QFETCH(qreal, pointSize);
    // Set before the fixture so that the window is built with this size, which the check on the
    // window's font confirms.
    const test::ApplicationFontSize fontSize(pointSize);
    Fixture f;
    QCOMPARE(f.window->font().pointSizeF(), pointSize);
    f.window->resize(f.window->maximumSize());
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    // Every caption of the editor areas: a frameless read-only box without a background of its own,
    // wide enough for its whole text in the window's font.
    int captions = 0;
    for (const char *area : {"LabelAllg", "LabelLadeKennl"})
        QVERIFY2(f.child<QLabel>(area)->isVisible(), area);
    // The search goes down through all levels and also finds the edit boxes inside spin boxes,
    // which the parent test below leaves out. Captions hidden in the current mode are skipped, and
    // ZLTTyp is a status display.
    for (QLineEdit *box : f.window->findChildren<QLineEdit *>()) {
        if (!box->isReadOnly() || !box->isVisible() || box->objectName() == QLatin1String("ZLTTyp")
            || qobject_cast<QAbstractSpinBox *>(box->parentWidget()))
            continue;
        ++captions;
        const QString name = box->objectName();
        QVERIFY2(!box->hasFrame(), qPrintable(name));
        // An alpha of 0 makes the box's background fully transparent, so the area behind it shows
        // through.
        QCOMPARE(box->palette().color(QPalette::Base).alpha(), 0);
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) < box->width(), qPrintable(name));
    }
    // Without a minimum, a filter that skipped every box would let the loop pass with nothing
    // checked.
    QVERIFY(captions >= 10);
}

// Widgets need a QApplication, which this macro creates before it runs the tests. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
