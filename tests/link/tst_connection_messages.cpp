// What the user reads when Connect fails or a connected charger is lost: the heading, then the port,
// the cause and what to do.
#include "capsule.h"
#include "charger_link.h"
#include "charger_model.h"
#include "messages.h"
#include "model_channel.h"
#include "port_errors.h"
#include "scripted_message_box.h"
#include "string_table.h"

#include "run_task.h"

#include <QTest>
#include <QTimer>

using namespace kw;
using namespace kw::sim;

namespace {

// The model and the link get the same word, so a login fails only where a row silences the charger
// or breaks the port.
const QByteArray kLoginWord = QByteArrayLiteral("abcdefg");
// Small values, so that the row with the silent charger gets through its waits quickly.
constexpr LinkTiming kShortTiming{10, 10, 1, 1};

/// The in-process charger behind a port with a name, which can refuse to open and can vanish.
class NamedPort : public ModelChannel
{
public:
    NamedPort(ChargerModel &model, QString name) : ModelChannel(model), m_name(std::move(name)) {}
    QString deviceName() const override { return m_name; }
    // An errorCode of 0 means no refusal: the base class then opens the model as usual. Rows other
    // than the refused ones leave the field untouched.
    Result open() override { return refusal.errorCode != 0 ? refusal : ModelChannel::open(); }
    /// As a pulled adapter: the port closes and says so, naming itself first.
    void vanish(const QString &reason)
    {
        // The port closes before the signal goes out, so a directly connected receiver already
        // finds it closed.
        close();
        // The text has the form "name: reason", like the details of the refusals. The expected
        // messages show the name once, so the prefix must not be printed a second time.
        emit failed(kPortErrorVanished, m_name + QStringLiteral(": ") + reason);
    }
    Result refusal;

private:
    QString m_name;
};

// Keeps the last connection state it was told. The test reads it after a loss to see that the link
// passed the loss on to its view.
class QuietView : public LinkView
{
public:
    void setConnectedState(bool on) override { connected = on; }
    void setChargerType(const QString &) override {}
    bool connected = false;
};

// Says at which moment the connection breaks. headingAndCause() turns the value into its set-up: a
// refusal, a silent model, a timer or a later call of vanish().
enum class Cause {
    OpenRefused,     ///< the port does not open: refusal's code and detail
    NoAnswer,        ///< the port opens, the charger stays silent
    LostDuringLogin, ///< the port vanishes while the login waits for its answer
    LostWhileIdle,   ///< the port vanishes under a connected charger
};

} // namespace

// The Cause column and its QFETCH need the metatype. The macro specialises a Qt template, so it
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Cause)

class TestConnectionMessages : public QObject
{
    Q_OBJECT

private slots:
    void headingAndCause_data();
    void headingAndCause();
};

// A row gives a cause, its inputs and the whole expected text: heading, empty line, then port,
// cause and any advice. refusedCode is 0 where the port opens; code is the message that must be
// reported, not the port's error.
void TestConnectionMessages::headingAndCause_data()
{
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("refusedCode");
    QTest::addColumn<QString>("detail"); ///< of the refusal, or the vanished port's reason
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    const QString usb = QStringLiteral("/dev/ttyUSB0");
#if defined(Q_OS_LINUX)
    // The hint brings its own leading line break, so rows append it directly to the cause. On
    // other platforms both strings are empty and the same rows expect no hint.
    const QString dialoutEn = QStringLiteral("\nOn Linux your user must be a member of the group dialout to use serial ports: "
                                             "run sudo usermod -aG dialout $USER, then log out and in again.");
    const QString dialoutDe = QStringLiteral("\nUnter Linux muss Ihr Benutzer Mitglied der Gruppe dialout sein, um serielle "
                                             "Anschlüsse zu nutzen: Führen Sie sudo usermod -aG dialout $USER aus, melden Sie "
                                             "sich dann ab und wieder an.");
#else
    const QString dialoutEn, dialoutDe;
#endif

    // The detail starts with the port's name, yet the message names the port once: "/dev/ttyUSB0:
    // No such file or directory" becomes "Port /dev/ttyUSB0 could not be opened: No such file or
    // directory". The advice after it depends on the error code.
    QTest::addRow("no such device")
        << Cause::OpenRefused << en << usb << int(kPortErrorNotFound) << "/dev/ttyUSB0: No such file or directory"
        << int(kMsgConnectPortFailed)
        << "Connection can't be established\n\nPort /dev/ttyUSB0 could not be opened: No such file or directory\n"
           "Check that the cable or USB adapter is plugged in and that the right port is chosen (Serial port...).";
    QTest::addRow("no such device, German")
        << Cause::OpenRefused << de << usb << int(kPortErrorNotFound) << "/dev/ttyUSB0: das Gerät gibt es nicht"
        << int(kMsgConnectPortFailed)
        << "Verbindung kann nicht aufgebaut werden\n\nDer Anschluss /dev/ttyUSB0 ließ sich nicht öffnen: das Gerät gibt "
           "es nicht\nPrüfen Sie, ob das Kabel oder der USB-Adapter eingesteckt und der richtige Anschluss gewählt ist "
           "(Serielle Schnittstelle...).";
    QTest::addRow("permission denied")
        << Cause::OpenRefused << en << usb << int(kPortErrorAccessDenied) << "/dev/ttyUSB0: Permission denied"
        << int(kMsgConnectPortFailed)
        << "Connection can't be established\n\nPort /dev/ttyUSB0 could not be opened: Permission denied" + dialoutEn;
    QTest::addRow("permission denied, German")
        << Cause::OpenRefused << de << usb << int(kPortErrorAccessDenied) << "/dev/ttyUSB0: keine Berechtigung für das Gerät"
        << int(kMsgConnectPortFailed)
        << "Verbindung kann nicht aufgebaut werden\n\nDer Anschluss /dev/ttyUSB0 ließ sich nicht öffnen: keine "
           "Berechtigung für das Gerät" + dialoutDe;
    // The device lock names a linked device with the device it resolves to.
    QTest::addRow("permission denied on a linked device")
        << Cause::OpenRefused << en << "/dev/zlt" << int(kPortErrorAccessDenied)
        << "/dev/zlt (/dev/ttyUSB0): Permission denied" << int(kMsgConnectPortFailed)
        << "Connection can't be established\n\nPort /dev/zlt (/dev/ttyUSB0) could not be opened: Permission denied"
               + dialoutEn;
    QTest::addRow("held by another program")
        << Cause::OpenRefused << en << usb << int(kPortErrorInUse) << "/dev/ttyUSB0: held by another program"
        << int(kMsgConnectPortFailed)
        << "Connection can't be established\n\nPort /dev/ttyUSB0 could not be opened: held by another program\n"
           "Another program uses this port: close it, then connect again.";
    // With an empty detail the name can only come from the channel and the cause from the error
    // code. No advice follows for this code.
    QTest::addRow("refused without a detail: the program's words")
        << Cause::OpenRefused << en << usb << int(kPortErrorUnsupported) << "" << int(kMsgConnectPortFailed)
        << "Connection can't be established\n\nPort /dev/ttyUSB0 could not be opened: not a serial device, or it "
           "refuses a setting";
    // The port did open, so the code is kMsgConnectFailed, not kMsgConnectPortFailed.
    QTest::addRow("no answer")
        << Cause::NoAnswer << en << usb << 0 << "" << int(kMsgConnectFailed)
        << "Connection can't be established\n\nPort /dev/ttyUSB0 is open, but the charger did not answer the login.\n"
           "Check that the charger is switched on and connected to this port, that the login word is right, and that the "
           "cable is sound (on a very noisy line no login gets through whole).";
    QTest::addRow("no answer, German")
        << Cause::NoAnswer << de << usb << 0 << "" << int(kMsgConnectFailed)
        << "Verbindung kann nicht aufgebaut werden\n\nDer Anschluss /dev/ttyUSB0 ist geöffnet, aber das Ladegerät hat "
           "auf die Anmeldung nicht geantwortet.\nPrüfen Sie, ob das Ladegerät eingeschaltet und an diesem Anschluss "
           "angeschlossen ist, ob das Anmeldewort stimmt und ob das Kabel in Ordnung ist (auf einer stark gestörten "
           "Leitung kommt keine Anmeldung heil an).";
    // Shares its message code with the refused ports, but the text must say that the line failed
    // during the login. The code alone therefore does not settle the wording.
    QTest::addRow("port gone during the login")
        << Cause::LostDuringLogin << en << usb << 0 << "the device was removed" << int(kMsgConnectPortFailed)
        << "Connection can't be established\n\nThe line on port /dev/ttyUSB0 failed during the login: the device was "
           "removed\nCheck the cable and the charger's power, then connect again.";
    // The one cause that strikes after a finished login, hence a code and a heading of its own.
    QTest::addRow("lost connection")
        << Cause::LostWhileIdle << en << usb << 0 << "the charger's line was closed (the device was removed or hung up)"
        << int(kMsgConnectionLost)
        << "Connection to the charger lost\n\nPort /dev/ttyUSB0: the charger's line was closed (the device was removed "
           "or hung up)\nCheck the cable and the charger's power, then connect again.";
    QTest::addRow("lost connection, German")
        << Cause::LostWhileIdle << de << usb << 0
        << "die Leitung zum Ladegerät wurde geschlossen (das Gerät wurde entfernt oder aufgelegt)"
        << int(kMsgConnectionLost)
        << "Verbindung zum Ladegerät verloren\n\nAnschluss /dev/ttyUSB0: die Leitung zum Ladegerät wurde geschlossen "
           "(das Gerät wurde entfernt oder aufgelegt)\nPrüfen Sie das Kabel und die Stromversorgung des Ladegeräts und "
           "verbinden Sie dann erneut.";
}

// Sets up the row's failure, runs one connect through the link and compares the single recorded
// message, composed in the row's language, with the expected text. For a lost connection the
// failure comes after the connect has succeeded.
void TestConnectionMessages::headingAndCause()
{
    QFETCH(Cause, cause);
    QFETCH(int, offset);
    QFETCH(QString, port);
    QFETCH(int, refusedCode);
    QFETCH(QString, detail);
    QFETCH(int, code);
    QFETCH(QString, message);

    ChargerFaults faults;
    // A port that vanishes during the login needs a silent charger too: an answer could otherwise
    // finish the login before the port goes.
    faults.silent = cause == Cause::NoAnswer || cause == Cause::LostDuringLogin;
    ChargerModel model(kLoginWord, {}, faults);
    NamedPort channel(model, port);
    if (cause == Cause::OpenRefused)
        channel.refusal = {refusedCode, detail};
    Capsule capsule;
    test::RecordingMessages messages;
    if (cause == Cause::NoAnswer)
        messages.answers = {kAnswerCancel};
    QuietView view;
    const Language lang(offset);
    // Declared after the objects it is given, so it is destroyed before them.
    ChargerLink link(capsule, channel, messages, view);
    link.setLanguage(lang);
    link.setLoginWord(kLoginWord);
    link.setTiming(kShortTiming);

    // The timer cannot fire before events are processed, so the port vanishes while RunTask()
    // waits for the login and not before the connect starts. The lambda copies detail; with the
    // channel as context it is dropped if the channel goes first.
    if (cause == Cause::LostDuringLogin)
        QTimer::singleShot(0, &channel, [&channel, detail] { channel.vanish(detail); });
    const bool connected = RunTask(link.connectCommand());
    QCOMPARE(connected, cause == Cause::LostWhileIdle);
    if (cause == Cause::LostWhileIdle) {
        // A successful connect must report nothing; otherwise the count below could not be put
        // down to the loss.
        QVERIFY(messages.reported.isEmpty());
        channel.vanish(detail);
        // No events are processed between vanish() and this check, so the link has to tell the
        // view while it handles the signal.
        QVERIFY(!view.connected);
    }

    // Exactly one message per failure: a second one for the same cause fails the row.
    QCOMPARE(messages.reported.size(), 1);
    const test::RecordingMessages::Reported &shown = messages.reported.first();
    QCOMPARE(shown.code, code);
    QCOMPARE(ComposeMessage(shown.code, shown.text, offset).text, message);
    // Holds for every cause: whether the port never opened, stayed unanswered or vanished, the
    // link ends up closed.
    QVERIFY(!link.isOpen());
}

QTEST_MAIN(TestConnectionMessages)
#include "tst_connection_messages.moc"
