#include "connection_dot.h"
#include "program_settings_for_tests.h"
#include "capsule.h"
#include "charger_model.h"
#include "login_word.h"
#include "main_window.h"
#include "window_title.h"
#include "model_channel.h"
#include "num_edit.h"
#include "property_captions.h"
#include "profile_file.h"
#include "linked_window.h"
#include "device_lock.h"
#include "profile_backup.h"
#include "program_settings_for_tests.h"
#include "qt_serial_channel.h"
#include "scripted_file_dialog.h"
#include "serial_port_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

#include <pty.h>
#include <unistd.h>

using namespace kw;
using namespace kw::sim;
using kw::test::kWord;
using kw::test::LinkedWindow;
using kw::test::ScriptedPrompt;

namespace {

const QByteArray kLogout = QByteArray::fromHex("0241F00109040141 03");
/// The message of a connected in-process charger that hangs up.
const QString kLostSimulatedCharger = QStringLiteral(
    "Connection to the charger lost\n\nPort simulated charger: the charger's line was closed (it hung up)\n"
    "Check the cable and the charger's power, then connect again.");

/// Frames before a send job's first set when the charger is connected (the login get, six identity
/// gets) and the job backs up first (164 gets and the download start).
constexpr int kFirstSetAfterBackup = 7 + 164 + 2;

/// What the window's report of a send showed, and whether it offered the backup.
struct SendReport
{
    QString text;
    bool restoreOffered = false;
};

/// The first report that offered Restore backup, or the last box shown when none did.
SendReport sendReportIn(const test::ScriptedMessageBox &box)
{
    for (const test::ScriptedMessageBox::Shown &shown : box.shown) {
        if (shown.buttons == MessageButtons::RestoreOk)
            return {shown.text, true};
    }
    return {box.shown.isEmpty() ? QString() : box.shown.last().text, false};
}

/// The in-process charger, named for the device lock by a pseudo-terminal of the system.
class PtyNamedChannel : public ModelChannel
{
public:
    using ModelChannel::ModelChannel;
    QString lockPath() const override { return path; }
    QString path;
};

/// A pseudo-terminal that lives as long as the test; path names its device.
struct PseudoTerminal
{
    PseudoTerminal()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~PseudoTerminal()
    {
        if (!path.isEmpty()) {
            ::close(master);
            ::close(slave);
        }
    }
    int master = -1;
    int slave = -1;
    QString path;
};

/// The main window on an in-process charger that a pseudo-terminal names for the device lock.
struct PtyWindow
{
    /// What the window needs before it is built: the condition types and the stored login word.
    bool prepare()
    {
        channel.path = pty.path;
        store.entries.insert(QLatin1String(kLoginWordKey), kWord);
        capsule.condTypes().InitCondTypeTable(lang);
        return true;
    }
    PseudoTerminal pty;
    QTemporaryDir dir;
    Language lang{Language::kEnglish};
    ChargerModel model{kWord};
    PtyNamedChannel channel{model};
    MemorySecretStore store;
    ScriptedPrompt prompt;
    test::ScriptedMessageBox box;
    test::ScriptedFileDialog files;
    Capsule capsule;
    OpenProfile profile;
    bool prepared = prepare();
    MainWindow window{capsule, lang, profile, dir.path(), WindowServices{&box, &files, &channel, &store, &prompt, QString()}};
};

} // namespace

class TestMainWindowLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useProgramSettings(); }
    void connectAndDisconnect();
    void cancelEndsAConnectAtOnce();
    void windowStaysLiveDuringASend();
    void sendAndReceive();
    void receiveWhileNotConnected();
    void receiveAsksToSaveFirst();
    void cancelledSaveQuestionStopsTheReceive_data();
    void cancelledSaveQuestionStopsTheReceive();
    void exitSendsNoLogoutButCloseDoes_data();
    void exitSendsNoLogoutButCloseDoes();
    void portVanishesDuringTransfer();
    void exitThenCloseCalledOffShowsNotConnected();
    void loginWordThatFailedIsAskedAgain_data();
    void loginWordThatFailedIsAskedAgain();
    void sendGoesOutAsItStoodWhenChosen();
    void receiveOfNoRowKeepsTitleAndMark();
    void receiveEndsWithANoteOnlyWhenItWorked_data();
    void receiveEndsWithANoteOnlyWhenItWorked();
    void leftOutRowsAreNamedAsTheWindowShowsThem();
    void cancelledTransferSaysHowFarItGot();
    void portDialogShowsTheDeviceInUse();
    void rowsAreNamedInTheWindowsLanguage_data();
    void rowsAreNamedInTheWindowsLanguage();
    void sendBrokenOffSaysHowFarItGot();
    void restoreBackupNeedsAConnection();
    void restoreBackupSendsItAfterACancelledSend();
    void windowHoldsTheDeviceLockWhileConnected();
    void deviceHeldElsewhereIsReportedAsInUse();
    void loginWordFileErrorInTheWindowsLanguage();
    void portThatDoesNotOpenIsNamedWithItsCause_data();
    void portThatDoesNotOpenIsNamedWithItsCause();
};

void TestMainWindowLink::connectAndDisconnect()
{
    LinkedWindow w;
    w.run("connect_zlt");
    QVERIFY(w.window->findChild<QLabel *>("status_fenster_1")->isVisibleTo(w.window.get()));
    QCOMPARE(w.window->findChild<QLineEdit *>("ZLTTyp")->text(), "ZLT 519");
    auto *dot = w.window->findChild<ConnectionDot *>("ConnectionDot");
    QVERIFY(dot && dot->connected());
    QCOMPARE(dot->accessibleName(), "Connected");
    for (const char *name : {"disconnect_zlt", "Profile_from", "Profile_to"})
        QVERIFY2(w.action(name)->isEnabled(), name);
    QVERIFY(!w.action("connect_zlt")->isEnabled());
    QVERIFY(w.box.shown.isEmpty());

    w.run("disconnect_zlt");
    QVERIFY(w.action("connect_zlt")->isEnabled());
    QVERIFY(!w.action("Profile_to")->isEnabled());
    QCOMPARE(w.window->findChild<QLineEdit *>("ZLTTyp")->text(), "- - -");
    QVERIFY(!dot->connected());
    QCOMPARE(w.frames().last(), kLogout);
}

void TestMainWindowLink::sendAndReceive()
{
    LinkedWindow w;
    w.run("connect_zlt");
    w.capsule.PutDataToCapsule(0, kParNominalVoltage, 960);
    w.run("Profile_to");
    QCOMPARE(w.model.activeProfileFile(), FormatProfileFile(w.capsule, QString()));
    auto *dialog = w.window->findChild<QWidget *>("UpDownLoad");
    QVERIFY(dialog && !dialog->isVisible());
    QCOMPARE(dialog->findChild<QProgressBar *>("ProgressBar1")->value(), 156);

    // Receive into an unmodified profile: no question, the editor shows the charger's profile, and
    // edits made before are no longer to be undone.
    w.window->history().record("edit", [&] { w.capsule.PutDataToCapsule(0, kParNominalVoltage, 1440); });
    QVERIFY(w.window->history().canUndo());
    w.profile.modified = false;
    w.run("Profile_from");
    QVERIFY(!w.window->history().canUndo());
    QVERIFY(w.box.shown.isEmpty());
    QCOMPARE(w.capsule.GetDataFromCapsule(0, kParNominalVoltage), 960);
    QVERIFY(w.profile.modified);
    QCOMPARE(test::ShownTitle(*w.window), "OMVIK Kennwerk ZLT5 - Current Profile*");
    QCOMPARE(w.profile.fileName, "N/A");
}

void TestMainWindowLink::receiveWhileNotConnected()
{
    LinkedWindow w;
    w.profile.fileName = "x.pfl";
    w.window->receiveProfileCommand();
    QVERIFY(test::SettleLink(*w.window));
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, "No connection to ZLT");
    QCOMPARE(test::ShownTitle(*w.window), "OMVIK Kennwerk ZLT5 - Current Profile");
    QCOMPARE(w.profile.fileName, "N/A");
}

void TestMainWindowLink::receiveAsksToSaveFirst()
{
    LinkedWindow w;
    w.run("connect_zlt");
    w.profile.modified = true;
    w.box.answers = {kAnswerNo};
    w.run("Profile_from");
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, "Would you like to save the current profile?");
    QVERIFY(w.profile.modified); // left as the prompt left it
}

void TestMainWindowLink::cancelledSaveQuestionStopsTheReceive_data()
{
    QTest::addColumn<int>("answer");
    QTest::addRow("Cancel") << int(kAnswerCancel);
    QTest::addRow("Yes, then the save dialog cancelled") << int(kAnswerYes);
}

void TestMainWindowLink::cancelledSaveQuestionStopsTheReceive()
{
    QFETCH(int, answer);
    LinkedWindow w;
    w.run("connect_zlt");
    w.capsule.PutDataToCapsule(0, kParNominalVoltage, 1440); // an edit the charger's profile would replace
    w.profile.modified = true;
    w.profile.fileName = "mine.pfl";
    const QString title = test::ShownTitle(*w.window);
    const qsizetype framesBefore = w.frames().size();
    w.box.answers = {MessageAnswer(answer)};
    w.run("Profile_from");
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().buttons, MessageButtons::YesNoCancel);
    // Nothing was read from the charger, and the profile, its name and the edits are as they were.
    QCOMPARE(w.frames().size(), framesBefore);
    QCOMPARE(w.capsule.GetDataFromCapsule(0, kParNominalVoltage), 1440);
    QVERIFY(w.profile.modified);
    QCOMPARE(w.profile.fileName, "mine.pfl");
    QCOMPARE(test::ShownTitle(*w.window), title);
}

void TestMainWindowLink::exitSendsNoLogoutButCloseDoes_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::addRow("exit command") << true;
    QTest::addRow("close box") << false;
}

void TestMainWindowLink::exitSendsNoLogoutButCloseDoes()
{
    QFETCH(bool, viaExit);
    LinkedWindow w;
    w.window->show();
    w.run("connect_zlt");
    if (viaExit)
        w.action("Quitter")->trigger();
    else
        w.window->close(); // the logout runs on the line; the window closes once it has ended
    QTRY_VERIFY(!w.window->isVisible());
    QCOMPARE(w.frames().contains(kLogout), !viaExit);
    QVERIFY(!w.channel.isOpen());
}

void TestMainWindowLink::portVanishesDuringTransfer()
{
    ChargerFaults faults;
    faults.hangUpAfterFrames = 40;
    LinkedWindow w(faults);
    w.channel.setFailOnHangUp(true);
    w.run("connect_zlt");
    w.run("Profile_to");
    QVERIFY(!w.window->findChild<QWidget *>("UpDownLoad")->isVisible());
    QVERIFY(w.action("connect_zlt")->isEnabled());
    // The port's message, then how far the send got: the login get and six identity gets came
    // first, then the download start and 32 sets, all of them answered before the line went.
    QCOMPARE(w.box.shown.size(), 2);
    QCOMPARE(w.box.shown.first().text, kLostSimulatedCharger);
    QCOMPARE(w.box.shown.last().text, "Sending stopped: the line to the charger was lost.\n32 of 158 values were written.\n"
                                      "The charger may now hold a mixed profile: some values of the sent profile, the "
                                      "rest of the one before.");
}

void TestMainWindowLink::exitThenCloseCalledOffShowsNotConnected()
{
    LinkedWindow w;
    w.window->show();
    w.run("connect_zlt");
    w.profile.modified = true;
    // The save prompt: Yes, then a save into a folder that does not exist keeps the window open.
    w.box.answers = {kAnswerYes};
    w.dialog.results = {test::ScriptedFileDialog::chosen(w.folder.filePath("missing/x.pfl"))};
    w.action("Quitter")->trigger();
    QVERIFY(w.window->isVisible());
    QVERIFY(!w.channel.isOpen());
    QVERIFY(w.window->findChild<QLabel *>("status_fenster_0")->isVisibleTo(w.window.get()));
    QVERIFY(w.action("connect_zlt")->isEnabled());
    QVERIFY(!w.action("Profile_to")->isEnabled());
    QCOMPARE(w.window->findChild<QLineEdit *>("ZLTTyp")->text(), "- - -");
}

void TestMainWindowLink::loginWordThatFailedIsAskedAgain_data()
{
    // A fresh array per use: the link wipes a failed word in place, also in arrays that share it.
    const auto wrong = [] { return QByteArray("wrongab"); };
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QList<QByteArray>>("typed");   ///< each typed with "remember" ticked
    QTest::addColumn<int>("connects");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QByteArray>("storedAfter");
    QTest::addRow("a typed word is kept only once it worked")
        << QByteArray() << false << QList<QByteArray>{wrong(), kWord} << 2 << 2 << true << kWord;
    QTest::addRow("a stored word that failed is replaced by one that works")
        << wrong() << false << QList<QByteArray>{kWord} << 2 << 1 << true << kWord;
    QTest::addRow("a word from the file is never asked for")
        << QByteArray() << true << QList<QByteArray>{} << 2 << 0 << false << QByteArray();
}

void TestMainWindowLink::loginWordThatFailedIsAskedAgain()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, fromFile);
    QFETCH(QList<QByteArray>, typed);
    QFETCH(int, connects);
    QFETCH(int, asked);
    QFETCH(bool, connected);
    QFETCH(QByteArray, storedAfter);

    QTemporaryDir dir;
    QString wordFile;
    if (fromFile) {
        wordFile = dir.filePath("word");
        QFile file(wordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("wrongab\n");
    }
    LinkedWindow w({}, 0, stored, wordFile);
    for (const QByteArray &word : typed)
        w.prompt.answers.append({word, true});
    for (int i = 0; i < connects; ++i) {
        w.box.answers = {kAnswerCancel}; // "Connection can't be established": give up
        w.run("connect_zlt");
        if (i + 1 < connects) {
            QVERIFY2(w.action("connect_zlt")->isEnabled(), "connected with a wrong word");
            // Not kept before it has opened the charger.
            QCOMPARE(w.store.entries.value(QLatin1String(kLoginWordKey)), stored);
        }
    }
    QCOMPARE(w.prompt.asked, asked);
    QCOMPARE(w.action("disconnect_zlt")->isEnabled(), connected);
    QCOMPARE(w.store.entries.value(QLatin1String(kLoginWordKey)), storedAfter);
}

// Load and edits tried while a paced send runs change nothing that the charger gets.
void TestMainWindowLink::sendGoesOutAsItStoodWhenChosen()
{
    LinkedWindow w({}, 2);
    w.run("connect_zlt");
    w.capsule.PutDataToCapsule(0, kParNominalVoltage, 960);
    const QByteArray chosen = FormatProfileFile(w.capsule, QString());

    Capsule other;
    other.PutDataToCapsule(0, kParNominalVoltage, 480);
    other.PutDataToCapsule(HiByte(SectionBaseId(3) + kSecMaxCurrent), LoByte(SectionBaseId(3) + kSecMaxCurrent), 200);
    const QString otherPath = w.folder.filePath("other.pfl");
    QFile file(otherPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FormatProfileFile(other, QString()));
    file.close();
    w.dialog.results = {test::ScriptedFileDialog::chosen(otherPath)};

    bool triedDuringSend = false;
    QTimer::singleShot(20, w.window.get(), [&] {
        triedDuringSend = w.window->link().busy();
        for (const char *name : {"new_profile", "load_profile", "save_profile", "Profile_from", "Profile_to"})
            QVERIFY2(!w.action(name)->isEnabled(), name);
        QVERIFY(!w.window->findChild<QWidget *>("ProfileArea")->isEnabled());
        w.action("load_profile")->trigger();
        // A change that reaches the profile all the same goes into the open profile, not the send.
        auto *current = w.window->findChild<NumEdit *>("CWNumEdit1_4");
        current->setValue(current->value() + 5);
    });
    w.run("Profile_to");
    QVERIFY(triedDuringSend);
    QCOMPARE(w.dialog.requests.size(), 0);
    QCOMPARE(w.model.activeProfileFile(), chosen);
    QVERIFY(w.action("load_profile")->isEnabled());
    QVERIFY(w.window->findChild<QWidget *>("ProfileArea")->isEnabled());
}

void TestMainWindowLink::receiveOfNoRowKeepsTitleAndMark()
{
    ChargerFaults faults;
    faults.hangUpAfterFrames = 7; // answers the login get and the six identity gets, then nothing
    LinkedWindow w(faults);
    w.run("connect_zlt");
    QVERIFY(w.action("disconnect_zlt")->isEnabled());
    w.window->setProfileTitle("OMVIK Kennwerk ZLT5 - /work/a.pfl");
    w.profile.fileName = "a.pfl";
    w.box.answers = {kAnswerAbort};
    w.run("Profile_from");
    QCOMPARE(test::ShownTitle(*w.window), "OMVIK Kennwerk ZLT5 - /work/a.pfl");
    QCOMPARE(w.profile.fileName, "a.pfl");
    QVERIFY(!w.profile.modified);
}

void TestMainWindowLink::receiveEndsWithANoteOnlyWhenItWorked_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("silentRow");         ///< the charger never answers for section 2's maximum current
    QTest::addColumn<int>("hangUpAfterFrames");  ///< -1: the charger stays
    QTest::addColumn<QList<int>>("answers");     ///< to the row failures
    QTest::addColumn<bool>("cancel");            ///< Cancel in the progress dialog
    QTest::addColumn<QString>("note");           ///< in the status line; empty: none

    QTest::addRow("every row") << true << false << -1 << QList<int>{} << false
                               << "Profile received from the charger (164 of 164 values)";
    QTest::addRow("a silent row left out") << true << true << -1 << QList<int>{kAnswerIgnore} << false
                                            << "Profile received from the charger (163 of 164 values)";
    QTest::addRow("stopped at a silent row") << true << true << -1 << QList<int>{kAnswerAbort} << false << "";
    QTest::addRow("cancelled") << true << false << -1 << QList<int>{} << true << "";
    QTest::addRow("charger gone half-way") << true << false << 60 << QList<int>{kAnswerAbort} << false << "";
    QTest::addRow("not connected") << false << false << -1 << QList<int>{} << false << "";
}

void TestMainWindowLink::receiveEndsWithANoteOnlyWhenItWorked()
{
    QFETCH(bool, connected);
    QFETCH(bool, silentRow);
    QFETCH(int, hangUpAfterFrames);
    QFETCH(QList<int>, answers);
    QFETCH(bool, cancel);
    QFETCH(QString, note);
    ChargerFaults faults;
    if (silentRow)
        faults.ignoreIds = {SectionBaseId(2) + kSecMaxCurrent};
    faults.hangUpAfterFrames = hangUpAfterFrames;
    LinkedWindow w(faults, cancel ? 2 : 0);
    if (connected)
        w.run("connect_zlt");
    w.profile.modified = false;
    for (int answer : std::as_const(answers))
        w.box.answers << MessageAnswer(answer);
    if (cancel) {
        QTimer::singleShot(30, w.window.get(), [&w] {
            if (auto *dialog = w.window->findChild<QWidget *>("UpDownLoad"))
                QTest::mouseClick(dialog->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
        });
    }
    w.window->statusBar()->clearMessage();
    w.run("Profile_from");
    QCOMPARE(w.window->statusBar()->currentMessage(), note);
}

void TestMainWindowLink::leftOutRowsAreNamedAsTheWindowShowsThem()
{
    ChargerFaults faults;
    faults.refuseIds = {SectionBaseId(2) + kSecMaxCurrent, SectionBaseId(5) + kSecFirstCondition + 1};
    LinkedWindow w(faults);
    w.run("connect_zlt");
    w.box.answers = {kAnswerIgnore, kAnswerIgnore};
    w.run("Profile_to");
    QCOMPARE(w.box.shown.size(), 3);
    const auto report = w.box.shown.last();
    QCOMPARE(report.text, "156 of 158 properties were sent. These were not sent, the ZLT may hold a mixed profile:\n"
                          "Section 2: Maximum charging current [A]\nSection 5: Condition 1: value");
    QVERIFY(!report.text.contains("Max_Lade_Strom"));
}

void TestMainWindowLink::cancelledTransferSaysHowFarItGot()
{
    LinkedWindow w({}, 2);
    w.run("connect_zlt");
    QString cancelText;
    QTimer::singleShot(30, w.window.get(), [&] {
        auto *dialog = w.window->findChild<QWidget *>("UpDownLoad");
        auto *cancel = dialog->findChild<QPushButton *>("CancelButton");
        cancelText = cancel->text();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    w.run("Profile_from");
    QCOMPARE(cancelText, "Cancel"); // in the window's language
    QCOMPARE(w.box.shown.size(), 1);
    const auto report = w.box.shown.first();
    const int arrived = w.window->link().lastTransfer().arrived;
    QVERIFY(arrived > 0 && arrived < 164);
    QCOMPARE(report.text, QStringLiteral("Receiving was cancelled after %1 of 164 properties. The properties that were "
                                         "not received keep their previous values and are listed in the details.")
                              .arg(arrived));
    QCOMPARE(report.detail.count('\n') + 1, 164 - arrived);
    QVERIFY(report.detail.endsWith("Section 7: Condition 5: value"));
}

void TestMainWindowLink::portDialogShowsTheDeviceInUse()
{
    LinkedWindow w;
    QString shown;
    QTimer::singleShot(0, w.window.get(), [&] {
        if (auto *dialog = qobject_cast<SerialPortDialog *>(QApplication::activeModalWidget())) {
            shown = dialog->device();
            dialog->reject();
        }
    });
    w.action("choose_port")->trigger();
    QCOMPARE(shown, w.channel.deviceName());
}

void TestMainWindowLink::rowsAreNamedInTheWindowsLanguage_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("caption");
    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    QTest::addRow("general") << en << 20 << "Nominal battery voltage [V]";
    QTest::addRow("hysteresis row") << en << 32 << "Hysteresis: switch on below [°C]";
    QTest::addRow("section limit") << en << SectionBaseId(2) + kSecMaxCurrent << "Section 2: Maximum charging current [A]";
    QTest::addRow("link") << en << SectionBaseId(7) + kSecFirstCondition + 11 << "Section 7: Link of conditions 4 and 5";
    QTest::addRow("German") << de << SectionBaseId(3) + kSecFirstCondition + 3 << "Abschnitt 3: Bedingung 2: Art";
    QTest::addRow("no caption: the key") << en << 0 << "Par_Root";
}

void TestMainWindowLink::rowsAreNamedInTheWindowsLanguage()
{
    QFETCH(int, offset);
    QFETCH(int, id);
    QFETCH(QString, caption);
    QCOMPARE(PropertyCaption(Language(offset), id), caption);
}

// The same fault as the command line's test sendBrokenOffSaysHowFarItGot, with the same facts.
void TestMainWindowLink::sendBrokenOffSaysHowFarItGot()
{
    test::useProgramSettings({false, true, false});
    QDir(DefaultDataFolder()).removeRecursively();
    ChargerFaults faults;
    faults.hangUpAfterFrames = kFirstSetAfterBackup + 100; // the charger answers the last set before the line ends
    LinkedWindow w(faults);
    w.channel.setFailOnHangUp(true);
    w.run("connect_zlt");
    w.box.answers = {kAnswerOk, kAnswerOk}; // the port's message, then the report without Restore
    w.run("Profile_to");
    test::useProgramSettings();

    QCOMPARE(w.box.shown.size(), 2);
    QCOMPARE(w.box.shown.first().text, kLostSimulatedCharger);
    const SendReport report = sendReportIn(w.box);
    const QStringList backups = QDir(DefaultDataFolder() + "/backups/ZLT519-23456").entryList({"*.pfl"}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    const QString path = QDir(DefaultDataFolder() + "/backups/ZLT519-23456").filePath(backups.first());
    QVERIFY(report.restoreOffered);
    QCOMPARE(report.text, QStringLiteral("Sending stopped: the line to the charger was lost.\n101 of 158 values were written.\n"
                                         "The charger may now hold a mixed profile: some values of the sent profile, the "
                                         "rest of the one before.\nThe charger's profile from before the send is backed "
                                         "up in: %1")
                              .arg(path));
    auto *bar = w.window->findChild<QProgressBar *>("ProgressBar1");
    QCOMPARE(bar->maximum(), 160 + 156);
    // Where the send stopped: the backup, the 101 rows written and the one under way as the line went.
    QCOMPARE(bar->value(), 160 + 102);
    QCOMPARE(w.window->findChild<QLabel *>("lblWait")->text(), "Sending the profile...");
}

void TestMainWindowLink::restoreBackupNeedsAConnection()
{
    test::useProgramSettings({false, true, false});
    QDir(DefaultDataFolder()).removeRecursively();
    ChargerFaults faults;
    faults.hangUpAfterFrames = kFirstSetAfterBackup + 10;
    LinkedWindow w(faults);
    w.channel.setFailOnHangUp(true);
    w.run("connect_zlt");
    w.box.answers = {kAnswerOk, kAnswerRestore}; // the port's message, then Restore backup
    w.run("Profile_to");
    test::useProgramSettings();
    // Restore connects first; the charger is still gone, so the port says so and nothing is sent.
    QVERIFY(sendReportIn(w.box).restoreOffered);
    QCOMPARE(w.box.shown.size(), 4);
    QCOMPARE(w.box.shown.at(1).buttons, MessageButtons::RestoreOk);
    QCOMPARE(w.box.shown.at(2).text, "Connection can't be established\n\nPort simulated charger could not be opened: "
                                      "the charger's line was closed (it hung up)\nCheck that the cable or USB adapter "
                                      "is plugged in and that the right port is chosen (Serial port...).");
    QCOMPARE(w.box.shown.last().text, "No connection to ZLT");
    QVERIFY(w.action("connect_zlt")->isEnabled());
}

void TestMainWindowLink::restoreBackupSendsItAfterACancelledSend()
{
    test::useProgramSettings({true, true, false});
    QDir(DefaultDataFolder()).removeRecursively();
    LinkedWindow w({}, 1);
    w.run("connect_zlt");
    const QByteArray chargerBefore = w.model.activeProfileFile();
    for (int id : {20, 26, SectionBaseId(5) + kSecMaxVoltage})
        w.capsule.PutDataToCapsule(HiByte(id), LoByte(id), w.capsule.GetDataFromCapsule(HiByte(id), LoByte(id)) + 3);
    // Cancel once the send has taken some rows: the charger then holds part of each profile.
    auto *bar = w.window->findChild<QProgressBar *>("ProgressBar1");
    QTimer poll;
    connect(&poll, &QTimer::timeout, &poll, [&] {
        if (bar->value() < 160 + 20)
            return;
        poll.stop();
        QTest::mouseClick(w.window->findChild<QWidget *>("UpDownLoad")->findChild<QPushButton *>("CancelButton"),
                          Qt::LeftButton);
    });
    poll.start(1);
    w.box.answers = {kAnswerRestore};
    w.run("Profile_to");
    test::useProgramSettings();

    const SendReport report = sendReportIn(w.box);
    QVERIFY(report.restoreOffered);
    QVERIFY2(report.text.startsWith("Sending was cancelled after "), qPrintable(report.text));
    QVERIFY(report.text.contains("The charger's profile from before the send is backed up in: "));
    // The restore went through the same job: sent, read back and proved.
    QCOMPARE(w.box.shown.last().text, "The charger holds the sent profile.");
    QCOMPARE(w.model.activeProfileFile(), chargerBefore);
    QCOMPARE(w.window->findChild<QLabel *>("lblWait")->text(), "Reading the profile back...");
}

void TestMainWindowLink::windowHoldsTheDeviceLockWhileConnected()
{
    PtyWindow w;
    QVERIFY(!w.pty.path.isEmpty());
    const QString otherName = w.dir.filePath("charger");
    QVERIFY(QFile::link(w.pty.path, otherName));
    auto *connectAction = w.window.findChild<QAction *>("connect_zlt");
    auto *disconnectAction = w.window.findChild<QAction *>("disconnect_zlt");

    connectAction->trigger();
    QVERIFY(test::SettleLink(w.window));
    QVERIFY(disconnectAction->isEnabled());
    DeviceLock other;
    const SerialChannel::Result refused = other.acquire(otherName);
    QCOMPARE(refused.errorCode, int(kMsgPortInUse));
    disconnectAction->trigger();
    QVERIFY(test::SettleLink(w.window));
    QVERIFY(connectAction->isEnabled());
    QCOMPARE(other.acquire(otherName).errorCode, 0);
    QVERIFY(w.box.shown.isEmpty());
}

void TestMainWindowLink::deviceHeldElsewhereIsReportedAsInUse()
{
    PtyWindow w;
    QVERIFY(!w.pty.path.isEmpty());
    DeviceLock other;
    QCOMPARE(other.acquire(w.pty.path).errorCode, 0);
    w.window.findChild<QAction *>("connect_zlt")->trigger();
    QVERIFY(test::SettleLink(w.window));
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, QStringLiteral("Connection can't be established\n\nPort %1 could not be opened: "
                                                      "held by another program\nAnother program uses this port: close "
                                                      "it, then connect again.")
                                           .arg(w.pty.path));
    QVERIFY(w.model.log().isEmpty()); // nothing went out on the line
    QVERIFY(w.window.findChild<QAction *>("connect_zlt")->isEnabled());
}

// The German window says in German why the login word file given for this run does not serve.
void TestMainWindowLink::loginWordFileErrorInTheWindowsLanguage()
{
    QTemporaryDir dir;
    Language lang(Language::kGerman);
    ChargerModel model(kWord);
    ModelChannel channel(model);
    MemorySecretStore store;
    ScriptedPrompt prompt;
    test::ScriptedMessageBox box;
    test::ScriptedFileDialog files;
    Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    OpenProfile profile;
    const QString wordFile = QFileInfo(dir.filePath("fehlt.txt")).absoluteFilePath();
    MainWindow window(capsule, lang, profile, dir.path(), WindowServices{&box, &files, &channel, &store, &prompt, wordFile});
    window.findChild<QAction *>("connect_zlt")->trigger();
    QVERIFY(test::SettleLink(window));
    QCOMPARE(box.shown.size(), 1);
    QCOMPARE(box.shown.first().text, "Verbindung kann nicht aufgebaut werden");
    QCOMPARE(box.shown.first().detail, QStringLiteral("Die Datei des Anmeldeworts %1 gibt es nicht.").arg(wordFile));
    QVERIFY(model.log().isEmpty());
}

// "Connecting to <port>…" with Cancel: a connect to a port where nothing answers ends at once, without
// the question of a failed login, and the window takes commands again.
void TestMainWindowLink::cancelEndsAConnectAtOnce()
{
    ChargerFaults faults;
    faults.silent = true;
    LinkedWindow w(faults);
    w.window->link().setTiming(LinkTiming{}); // the real 0.4 s: a silent port would take seconds
    w.window->show();
    w.action("connect_zlt")->trigger();
    auto *dialog = w.window->findChild<QWidget *>("UpDownLoad");
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>("lblWait")->text(), "Connecting to simulated charger…");
    QTest::qWait(300);
    QVERIFY(w.window->linkCommands().operationRunning());
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(dialog->findChild<QPushButton *>("CancelButton"), Qt::LeftButton);
    QVERIFY(test::SettleLink(*w.window, 5000));
    QVERIFY2(took.elapsed() < 500, qPrintable(QString::number(took.elapsed())));
    QVERIFY(w.box.shown.isEmpty());
    QVERIFY(!w.channel.isOpen());
    QVERIFY(!dialog->isVisible());
    QVERIFY(w.action("connect_zlt")->isEnabled());
}

// A send runs on the window's event loop: a timer of the window keeps firing while the rows go out.
void TestMainWindowLink::windowStaysLiveDuringASend()
{
    LinkedWindow w({}, 2); // each reply 2 ms after its request: a send of some hundred milliseconds
    w.run("connect_zlt");
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &tick, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
        ++ticks;
    });
    tick.start(5);
    w.action("Profile_to")->trigger();
    QVERIFY(w.window->linkCommands().operationRunning()); // the command returned while the send runs
    QVERIFY(test::SettleLink(*w.window));
    tick.stop();
    QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
    QVERIFY2(longest < 200, qPrintable(QString::number(longest)));
}

QTEST_MAIN(TestMainWindowLink)
#include "tst_main_window_link.moc"

void TestMainWindowLink::portThatDoesNotOpenIsNamedWithItsCause_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("regularFile"); ///< the device exists, but is a plain file
    QTest::addColumn<QString>("message");  ///< %1: the device; all of it, or its start for a plain file
    QTest::addRow("missing device")
        << int(Language::kEnglish) << false
        << "Connection can't be established\n\nPort %1 could not be opened: no such device\nCheck that the cable or USB "
           "adapter is plugged in and that the right port is chosen (Serial port...).";
    QTest::addRow("missing device, German")
        << int(Language::kGerman) << false
        << "Verbindung kann nicht aufgebaut werden\n\nDer Anschluss %1 ließ sich nicht öffnen: das Gerät gibt es nicht\n"
           "Prüfen Sie, ob das Kabel oder der USB-Adapter eingesteckt und der richtige Anschluss gewählt ist (Serielle "
           "Schnittstelle...).";
    // The lock takes a plain file; the port then refuses it with the system's reason.
    QTest::addRow("not a serial device") << int(Language::kEnglish) << true
                                         << "Connection can't be established\n\nPort %1 could not be opened: ";
}

// The real port: Connect names the device and why it did not open, in the window's language, and sends nothing.
void TestMainWindowLink::portThatDoesNotOpenIsNamedWithItsCause()
{
    QFETCH(int, offset);
    QFETCH(bool, regularFile);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB9");
    if (regularFile) {
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Language lang(offset);
    QtSerialChannel channel(device);
    channel.setDetailLanguage(offset);
    MemorySecretStore store;
    store.entries.insert(QLatin1String(kLoginWordKey), kWord);
    ScriptedPrompt prompt;
    test::ScriptedMessageBox box;
    test::ScriptedFileDialog files;
    Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    OpenProfile profile;
    MainWindow window(capsule, lang, profile, dir.path(), WindowServices{&box, &files, &channel, &store, &prompt, QString()});
    window.findChild<QAction *>("connect_zlt")->trigger();
    QVERIFY(test::SettleLink(window));

    QCOMPARE(box.shown.size(), 1);
    QCOMPARE(box.shown.first().buttons, MessageButtons::Ok);
    const QString expected = message.arg(device);
    if (regularFile) {
        QVERIFY2(box.shown.first().text.startsWith(expected), qPrintable(box.shown.first().text));
        QVERIFY2(box.shown.first().text.size() > expected.size(), "no reason given");
    } else {
        QCOMPARE(box.shown.first().text, expected);
    }
    QVERIFY(!channel.isOpen());
    QVERIFY(window.findChild<QAction *>("connect_zlt")->isEnabled());
}
