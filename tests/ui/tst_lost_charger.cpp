// The charger goes away while the window is connected and idle: a real pseudo-terminal whose
// simulator ends, as when a USB adapter is pulled or the charger is switched off.
#include "program_settings_for_tests.h"
#include "capsule.h"
#include "connection_dot.h"
#include "login_word.h"
#include "main_window.h"
#include "qt_serial_channel.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "settle_link.h"
#include "string_table.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <QTest>

using namespace kw;

class TestLostCharger : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test function, so the test settings are in place before
    // the window is built.
    void initTestCase() { test::useProgramSettings(); }
    void chargerGoneWhileIdle();
};

void TestLostCharger::chargerGoneWhileIdle()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("zlt5");
    const QString word = dir.filePath("word");
    {
        // The inner block closes the file at its end. That flushes the word to disk before the
        // simulator is started with this path.
        QFile file(word);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("lostchg\n");
    }
    QProcess sim;
    sim.start(QStringLiteral(ZLT_SIM), {"--link", link, "--login-word-file", word});
    // The simulator's first output is the sign that it is running; the window connects only after
    // it.
    QVERIFY(sim.waitForReadyRead(10000));

    Language lang(Language::kEnglish);
    Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    OpenProfile profile;
    test::ScriptedMessageBox box;
    test::ScriptedFileDialog dialog;
    QtSerialChannel channel(link);
    MemorySecretStore store;
    // The services hold pointers to the locals above. Those are declared before the window and so
    // are destroyed after it.
    WindowServices services{&box, &dialog, &channel, &store, nullptr, word};
    MainWindow window(capsule, lang, profile, dir.path(), services);
    // findChild gives null for an unknown name, so a renamed action crashes the test here instead
    // of failing a check.
    auto action = [&window](const char *name) { return window.findChild<QAction *>(QLatin1String(name)); };

    action("connect_zlt")->trigger();
    QVERIFY(kw::test::SettleLink(window));
    QVERIFY(action("disconnect_zlt")->isEnabled());
    QCOMPARE(window.findChild<QLineEdit *>("ZLTTyp")->text(), "ZLT 519");
    QVERIFY(window.findChild<ConnectionDot *>("ConnectionDot")->connected());
    QVERIFY(box.shown.isEmpty());

    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));

    // The window learns of it without any command: not connected, Connect (F4) works again.
    QTRY_VERIFY_WITH_TIMEOUT(action("connect_zlt")->isEnabled(), 5000);
    QVERIFY(!channel.isOpen());
    // The window is never shown, so isVisible would be false for both labels. isVisibleTo tells
    // whether a label would appear if the window did.
    QVERIFY(window.findChild<QLabel *>("status_fenster_0")->isVisibleTo(&window));
    QVERIFY(!window.findChild<QLabel *>("status_fenster_1")->isVisibleTo(&window));
    QVERIFY(!window.findChild<ConnectionDot *>("ConnectionDot")->connected());
    for (const char *name : {"disconnect_zlt", "Profile_from", "Profile_to"})
        QVERIFY2(!action(name)->isEnabled(), name);
    QCOMPARE(window.findChild<QLineEdit *>("ZLTTyp")->text(), "- - -");
    // One message: the connection is lost, on which port, why, and what to do.
    QCOMPARE(box.shown.size(), 1);
    QCOMPARE(box.shown.first().text, QStringLiteral("Connection to the charger lost\n\nPort %1: the charger's line was "
                                                    "closed (the device was removed or hung up)\nCheck the cable and "
                                                    "the charger's power, then connect again.")
                                         .arg(link));
    // Runs the event loop a little longer, so that a second report of the same loss would arrive
    // and raise the count above one.
    QTest::qWait(100);
    QCOMPARE(box.shown.size(), 1);
}

QTEST_MAIN(TestLostCharger)
#include "tst_lost_charger.moc"
