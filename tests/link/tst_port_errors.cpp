#include "messages.h"
#include "port_errors.h"
#include "string_table.h"

#include <QSet>
#include <QTest>

using namespace kw;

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

    QTest::addRow("held by another program") << QSerialPort::PermissionError << opening << granted << inUse;
    QTest::addRow("no rights to the device") << QSerialPort::PermissionError << opening << DeviceAccess::Denied << notReady;
    QTest::addRow("rights lost on an open port") << QSerialPort::PermissionError << open << granted << notReady;
    QTest::addRow("no such device") << QSerialPort::DeviceNotFoundError << opening << granted << notReady;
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
    QVERIFY(code >= kMsgFirstPortError && code <= kMsgLastPortError);
    QCOMPARE(ComposeMessage(code, QString(), Language::kEnglish).text, told);
}

// NoError is what QSerialPort signals on a good open: no message at all.
void TestPortErrors::noErrorIsNoFailure()
{
    for (const PortPhase phase : {PortPhase::Opening, PortPhase::Open})
        QCOMPARE(PortErrorCode(QSerialPort::NoError, phase), 0);
}

// Only "in use" may show the in-use text; every other failure has its own code in the port range.
void TestPortErrors::everyFailureHasAPortCode()
{
    const QList<QSerialPort::SerialPortError> kinds = {
        QSerialPort::DeviceNotFoundError, QSerialPort::PermissionError, QSerialPort::OpenError,
        QSerialPort::WriteError, QSerialPort::ReadError, QSerialPort::ResourceError,
        QSerialPort::UnsupportedOperationError, QSerialPort::UnknownError, QSerialPort::TimeoutError,
        QSerialPort::NotOpenError,
    };
    QSet<int> codes;
    for (const QSerialPort::SerialPortError kind : kinds) {
        const int code = PortErrorCode(kind, PortPhase::Open, DeviceAccess::Granted);
        // Only a PermissionError means something else while opening.
        if (kind != QSerialPort::PermissionError)
            QCOMPARE(PortErrorCode(kind, PortPhase::Opening, DeviceAccess::Granted), code);
        QVERIFY2(code >= kMsgFirstPortError && code <= kMsgLastPortError, qPrintable(QString::number(kind)));
        QVERIFY2(code != kMsgPortInUse, qPrintable(QString::number(kind)));
        QVERIFY2(!codes.contains(code), qPrintable(QStringLiteral("%1 shares code %2").arg(kind).arg(code)));
        codes.insert(code);
    }
}

void TestPortErrors::failureKinds_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("failure");
    QTest::addRow("resource") << QSerialPort::ResourceError << true;
    QTest::addRow("read") << QSerialPort::ReadError << true;
    QTest::addRow("write") << QSerialPort::WriteError << true;
    QTest::addRow("device not found") << QSerialPort::DeviceNotFoundError << true;
    QTest::addRow("permission") << QSerialPort::PermissionError << true;
    QTest::addRow("no error, signalled on open") << QSerialPort::NoError << false;
    QTest::addRow("timeout of a wait") << QSerialPort::TimeoutError << false;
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

QTEST_GUILESS_MAIN(TestPortErrors)
#include "tst_port_errors.moc"
