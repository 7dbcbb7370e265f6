#include "capsule.h"
#include "charger_model.h"
#include "login_word.h"
#include "main_window.h"
#include "model_channel.h"
#include "profile_file.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kw;
using namespace kw::sim;

namespace {

const QByteArray kWord = QByteArrayLiteral("qwertzu");

/// The main window on an in-process charger, with the login word in the secret store.
struct LinkedWindow
{
    explicit LinkedWindow(ChargerFaults faults = {}) : model(kWord, {}, faults), channel(model)
    {
        capsule.condTypes().InitCondTypeTable(lang);
        store.entries.insert(QLatin1String(kLoginWordKey), kWord);
        WindowServices services{&box, &dialog, &channel, &store, nullptr, QString()};
        window = std::make_unique<MainWindow>(capsule, lang, profile, folder.path(), services);
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    QList<QByteArray> frames() const
    {
        QList<QByteArray> list;
        for (const auto &r : model.log()) {
            if (r.fromTool && !r.isText)
                list << r.bytes;
        }
        return list;
    }
    QTemporaryDir folder;
    Language lang{Language::kEnglish};
    ChargerModel model;
    ModelChannel channel;
    MemorySecretStore store;
    Capsule capsule;
    OpenProfile profile;
    test::ScriptedMessageBox box;
    test::ScriptedFileDialog dialog;
    std::unique_ptr<MainWindow> window;
};

const QByteArray kLogout = QByteArray::fromHex("0241F00109040141 03");

} // namespace

class TestMainWindowLink : public QObject
{
    Q_OBJECT

private slots:
    void connectAndDisconnect();
    void sendAndReceive();
    void receiveWhileNotConnected();
    void receiveAsksToSaveFirst();
    void exitSendsNoLogoutButCloseDoes_data();
    void exitSendsNoLogoutButCloseDoes();
    void portVanishesDuringTransfer();
};

void TestMainWindowLink::connectAndDisconnect()
{
    LinkedWindow w;
    w.action("connect_zlt")->trigger();
    QVERIFY(w.window->findChild<QLabel *>("status_fenster_1")->isVisibleTo(w.window.get()));
    QCOMPARE(w.window->findChild<QLineEdit *>("ZLTTyp")->text(), "ZLT 519");
    for (const char *name : {"disconnect_zlt", "Profile_from", "Profile_to"})
        QVERIFY2(w.action(name)->isEnabled(), name);
    QVERIFY(!w.action("connect_zlt")->isEnabled());
    QVERIFY(w.box.shown.isEmpty());

    w.action("disconnect_zlt")->trigger();
    QVERIFY(w.action("connect_zlt")->isEnabled());
    QVERIFY(!w.action("Profile_to")->isEnabled());
    QCOMPARE(w.window->findChild<QLineEdit *>("ZLTTyp")->text(), "- - -");
    QCOMPARE(w.frames().last(), kLogout);
}

void TestMainWindowLink::sendAndReceive()
{
    LinkedWindow w;
    w.action("connect_zlt")->trigger();
    w.capsule.PutDataToCapsule(0, kParNominalVoltage, 960);
    w.action("Profile_to")->trigger();
    QCOMPARE(w.model.activeProfileFile(), FormatProfileFile(w.capsule, QString()));
    auto *dialog = w.window->findChild<QWidget *>("UpDownLoad");
    QVERIFY(dialog && !dialog->isVisible());
    QCOMPARE(dialog->findChild<QProgressBar *>("ProgressBar1")->value(), 156);

    // Receive into an unmodified profile: no question, the editor shows the charger's profile.
    w.capsule.PutDataToCapsule(0, kParNominalVoltage, 1440);
    w.profile.modified = false;
    w.action("Profile_from")->trigger();
    QVERIFY(w.box.shown.isEmpty());
    QCOMPARE(w.capsule.GetDataFromCapsule(0, kParNominalVoltage), 960);
    QVERIFY(w.profile.modified);
    QCOMPARE(w.window->windowTitle(), "OMVIK Kennwerk ZLT5 - Current Profile");
    QCOMPARE(w.profile.fileName, "N/A");
}

void TestMainWindowLink::receiveWhileNotConnected()
{
    LinkedWindow w;
    w.profile.fileName = "x.pfl";
    w.window->receiveProfileCommand();
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, "No connection to ZLT");
    QCOMPARE(w.window->windowTitle(), "OMVIK Kennwerk ZLT5 - Current Profile");
    QCOMPARE(w.profile.fileName, "N/A");
}

void TestMainWindowLink::receiveAsksToSaveFirst()
{
    LinkedWindow w;
    w.action("connect_zlt")->trigger();
    w.profile.modified = true;
    w.box.answers = {kAnswerNo};
    w.action("Profile_from")->trigger();
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, "Would you like to save the current profile?");
    QVERIFY(w.profile.modified); // left as the prompt left it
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
    w.action("connect_zlt")->trigger();
    if (viaExit)
        w.action("Quitter")->trigger();
    else
        QVERIFY(w.window->close());
    QCOMPARE(w.frames().contains(kLogout), !viaExit);
    QVERIFY(!w.channel.isOpen());
}

void TestMainWindowLink::portVanishesDuringTransfer()
{
    ChargerFaults faults;
    faults.hangUpAfterFrames = 40;
    LinkedWindow w(faults);
    w.channel.setFailOnHangUp(true);
    w.action("connect_zlt")->trigger();
    w.action("Profile_to")->trigger();
    QVERIFY(!w.window->findChild<QWidget *>("UpDownLoad")->isVisible());
    QVERIFY(w.action("connect_zlt")->isEnabled());
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, "Serial port is not ready");
    QVERIFY(!w.box.shown.first().detail.isEmpty());
}

QTEST_MAIN(TestMainWindowLink)
#include "tst_main_window_link.moc"
