/*
 * Checks how serial port errors become message codes, user texts and details in English or German.
 * PortErrorCode turns an error, the phase and the access rights into a code; ComposeMessage makes
 * the user's text from that code, and PortErrorDetail the line that names the device.
 * IsPortFailure is checked apart from them, since it answers a different question about the same
 * errors. The last test takes a refusal from DeviceLock and expects the same form of detail. No
 * serial port is opened: the errors are passed in as plain values.
 */
#include "device_lock.h"
#include "messages.h"
#include "port_errors.h"
#include "string_table.h"

#include <QSet>
#include <QTest>

using namespace kw;

// Makes the two enums known to Qt's type system, through which addColumn and QFETCH pass them. The
// macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(kw::PortPhase)
Q_DECLARE_METATYPE(kw::DeviceAccess)

class TestPortErrors : public QObject
{
    Q_OBJECT

private slots:
    void whatTheUserIsTold_data();
    void whatTheUserIsTold();
    void noErrorIsNoFailure();
    void everyFailureHasAPortCode();
    void failureKinds_data();
    void failureKinds();
    void detailsInTheWindowsLanguage_data();
    void detailsInTheWindowsLanguage();
    void lockDetailsInTheWindowsLanguage_data();
    void lockDetailsInTheWindowsLanguage();
};

// What the user reads for a failure: only a port held by another program may say "in use"; missing
// rights, a vanished device or a failing line must not send the user looking for another program.
void TestPortErrors::whatTheUserIsTold_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<PortPhase>("phase");
    QTest::addColumn<DeviceAccess>("access");
    QTest::addColumn<QString>("told");
    const auto opening = PortPhase::Opening;
    const auto open = PortPhase::Open;
    const auto granted = DeviceAccess::Granted;
    const QString inUse = QStringLiteral("Serial port is already in use by another application");
    const QString notReady = QStringLiteral("Serial port is not ready");

    // Three things must come together for the in-use text: a PermissionError, while opening, with
    // access granted. The next two rows change one of them each, first the access and then the
    // phase, and both must fall back to the not-ready text.
    QTest::addRow("held by another program") << QSerialPort::PermissionError << opening << granted << inUse;
    QTest::addRow("no rights to the device") << QSerialPort::PermissionError << opening << DeviceAccess::Denied << notReady;
    QTest::addRow("rights lost on an open port") << QSerialPort::PermissionError << open << granted << notReady;
    QTest::addRow("no such device") << QSerialPort::DeviceNotFoundError << opening << granted << notReady;
    // UnsupportedOperationError has a message and a code when PortErrorCode is asked, although
    // IsPortFailure does not count it as a failure.
    QTest::addRow("not a serial device") << QSerialPort::UnsupportedOperationError << opening << granted << notReady;
    QTest::addRow("device vanished") << QSerialPort::ResourceError << open << granted << notReady;
    QTest::addRow("write error") << QSerialPort::WriteError << open << granted << notReady;
    QTest::addRow("unknown") << QSerialPort::UnknownError << opening << granted << notReady;
}

void TestPortErrors::whatTheUserIsTold()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(PortPhase, phase);
    QFETCH(DeviceAccess, access);
    QFETCH(QString, told);
    const int code = PortErrorCode(error, phase, access);
    // Checked before the text, so a code outside the port range fails here rather than as a
    // puzzling text difference.
    QVERIFY(code >= kMsgFirstPortError && code <= kMsgLastPortError);
    // The detail is left empty, so only the text that belongs to the code is compared.
    QCOMPARE(ComposeMessage(code, QString(), Language::kEnglish).text, told);
}

// NoError is what QSerialPort signals on a good open: no message at all.
void TestPortErrors::noErrorIsNoFailure()
{
    // The access argument is left to its default; the result must be 0 in both phases.
    for (const PortPhase phase : {PortPhase::Opening, PortPhase::Open})
        QCOMPARE(PortErrorCode(QSerialPort::NoError, phase), 0);
}

// Only "in use" may show the in-use text; every other failure has its own code in the port range.
void TestPortErrors::everyFailureHasAPortCode()
{
    // NoError is left out, because it gives 0 and not a code of the port range.
    const QList<QSerialPort::SerialPortError> kinds = {
        QSerialPort::DeviceNotFoundError, QSerialPort::PermissionError, QSerialPort::OpenError,
        QSerialPort::WriteError, QSerialPort::ReadError, QSerialPort::ResourceError,
        QSerialPort::UnsupportedOperationError, QSerialPort::UnknownError, QSerialPort::TimeoutError,
        QSerialPort::NotOpenError,
    };
    QSet<int> codes;
    for (const QSerialPort::SerialPortError kind : kinds) {
        // PermissionError also takes part here: on an open port it must have a code of its own and
        // not kMsgPortInUse, even with access granted.
        const int code = PortErrorCode(kind, PortPhase::Open, DeviceAccess::Granted);
        // Only a PermissionError means something else while opening.
        if (kind != QSerialPort::PermissionError)
            QCOMPARE(PortErrorCode(kind, PortPhase::Opening, DeviceAccess::Granted), code);
        QVERIFY2(code >= kMsgFirstPortError && code <= kMsgLastPortError, qPrintable(QString::number(kind)));
        QVERIFY2(code != kMsgPortInUse, qPrintable(QString::number(kind)));
        // The set holds the codes of the kinds already seen, so two kinds that share a code fail
        // at the second one. Ten kinds must give ten different codes.
        QVERIFY2(!codes.contains(code), qPrintable(QStringLiteral("%1 shares code %2").arg(kind).arg(code)));
        codes.insert(code);
    }
}

void TestPortErrors::failureKinds_data()
{
    // A failure here is narrower than an error with a code: TimeoutError, UnknownError,
    // UnsupportedOperationError and NotOpenError each get a port code in everyFailureHasAPortCode,
    // yet must give false.
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("failure");
    QTest::addRow("resource") << QSerialPort::ResourceError << true;
    QTest::addRow("read") << QSerialPort::ReadError << true;
    QTest::addRow("write") << QSerialPort::WriteError << true;
    QTest::addRow("device not found") << QSerialPort::DeviceNotFoundError << true;
    QTest::addRow("permission") << QSerialPort::PermissionError << true;
    QTest::addRow("no error, signalled on open") << QSerialPort::NoError << false;
    QTest::addRow("timeout of a wait") << QSerialPort::TimeoutError << false;
    // The same error is reported when a pseudo-terminal is asked for modem lines it does not have,
    // so it must not count as a lost port.
    QTest::addRow("modem lines of a pseudo-terminal") << QSerialPort::UnsupportedOperationError << false;
    QTest::addRow("unknown") << QSerialPort::UnknownError << false;
    QTest::addRow("not open") << QSerialPort::NotOpenError << false;
}

void TestPortErrors::failureKinds()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, failure);
    QCOMPARE(IsPortFailure(error), failure);
}

// The command line keeps the system's English text; the German interface says what failed in German
// (the system's texts are English), and a hung-up line is never blamed on a stale system text.
void TestPortErrors::detailsInTheWindowsLanguage_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<PortPhase>("phase");
    QTest::addColumn<DeviceAccess>("access");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("detail");
    const auto opening = PortPhase::Opening;
    const auto open = PortPhase::Open;
    const auto granted = DeviceAccess::Granted;
    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    // In English the system's text follows the device name directly; the German row for the same
    // error puts its own words in that place.
    QTest::addRow("no such device") << QSerialPort::DeviceNotFoundError << opening << granted << en
                                    << "/dev/ttyS9: System text";
    QTest::addRow("no such device, German") << QSerialPort::DeviceNotFoundError << opening << granted << de
                                            << "/dev/ttyS9: das Gerät gibt es nicht";
    // This row and the next have the same error, phase and language. Only the access differs, and
    // it must change the detail from "belegt" to "keine Berechtigung".
    QTest::addRow("held by another program, German") << QSerialPort::PermissionError << opening << granted << de
                                                     << "/dev/ttyS9: von einem anderen Programm belegt";
    QTest::addRow("no rights, German") << QSerialPort::PermissionError << opening << DeviceAccess::Denied << de
                                       << "/dev/ttyS9: keine Berechtigung für das Gerät";
    // The English detail says which step failed and adds the system's text in brackets; the German
    // one leaves the system's text out.
    QTest::addRow("write failure") << QSerialPort::WriteError << open << granted << en
                                   << "/dev/ttyS9: writing failed (System text)";
    QTest::addRow("write failure, German") << QSerialPort::WriteError << open << granted << de
                                           << "/dev/ttyS9: Schreiben fehlgeschlagen";
    // ReadError here and ResourceError in the next row both stand for a closed line and share one
    // wording, although their codes differ. "System text" must not appear in either language.
    QTest::addRow("line hung up") << QSerialPort::ReadError << open << granted << en
                                  << "/dev/ttyS9: the charger's line was closed (the device was removed or hung up)";
    QTest::addRow("line hung up, German")
        << QSerialPort::ResourceError << open << granted << de
        << "/dev/ttyS9: die Leitung zum Ladegerät wurde geschlossen (das Gerät wurde entfernt oder aufgelegt)";
    QTest::addRow("unknown, German") << QSerialPort::UnknownError << opening << granted << de
                                     << "/dev/ttyS9: unbekannter Fehler des Anschlusses";
}

void TestPortErrors::detailsInTheWindowsLanguage()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(PortPhase, phase);
    QFETCH(DeviceAccess, access);
    QFETCH(int, offset);
    QFETCH(QString, detail);
    // PortErrorDetail is not given the access, so the code has to carry it: this is how a port in
    // use and missing rights stay apart in the detail.
    const int code = PortErrorCode(error, phase, access);
    // Device and system text are the same for all rows, so a difference in the detail comes only
    // from the error, phase, access and language.
    QCOMPARE(PortErrorDetail(code, error, phase, "/dev/ttyS9", "System text", offset), detail);
}

void TestPortErrors::lockDetailsInTheWindowsLanguage_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("what");
    QTest::addRow("English") << int(Language::kEnglish) << "no such device";
    QTest::addRow("German") << int(Language::kGerman) << "das Gerät gibt es nicht";
}

void TestPortErrors::lockDetailsInTheWindowsLanguage()
{
    QFETCH(int, offset);
    QFETCH(QString, what);
    DeviceLock lock;
    // The path does not exist, so the lock must be refused with a reason and not merely fail.
    const SerialChannel::Result refused = lock.acquire("/no/such/ttyZ9", offset);
    // The cast gives both sides the type int, as QCOMPARE wants two values of one type.
    QCOMPARE(refused.errorCode, int(kPortErrorNotFound));
    // The German words are the same as in the row "no such device, German", so the user reads one
    // wording whether the lock or the port reports it.
    QCOMPARE(refused.detail, "/no/such/ttyZ9: " + what);
}

// Creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPortErrors)
#include "tst_port_errors.moc"
