#include "messages.h"
#include "port_errors.h"

#include <QSet>
#include <QTest>

using namespace kw;

Q_DECLARE_METATYPE(kw::PortPhase)
Q_DECLARE_METATYPE(kw::DeviceAccess)

class TestPortErrors : public QObject
{
    Q_OBJECT

private slots:
    void code_data();
    void code();
    void everyFailureHasAPortCode();
    void failureKinds_data();
    void failureKinds();
};

void TestPortErrors::code_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<PortPhase>("phase");
    QTest::addColumn<DeviceAccess>("access");
    QTest::addColumn<int>("code");
    const auto opening = PortPhase::Opening;
    const auto open = PortPhase::Open;
    const auto granted = DeviceAccess::Granted;
    const auto denied = DeviceAccess::Denied;

    QTest::addRow("no error") << QSerialPort::NoError << open << granted << 0;
    QTest::addRow("held by another program") << QSerialPort::PermissionError << opening << granted << 8005;
    QTest::addRow("no rights to the device") << QSerialPort::PermissionError << opening << denied << 8002;
    QTest::addRow("permission error on an open port") << QSerialPort::PermissionError << open << granted << 8002;
    QTest::addRow("no such device") << QSerialPort::DeviceNotFoundError << opening << granted << 8001;
    QTest::addRow("already open") << QSerialPort::OpenError << opening << granted << 8003;
    QTest::addRow("not a serial device") << QSerialPort::UnsupportedOperationError << opening << granted << 8004;
    QTest::addRow("device vanished") << QSerialPort::ResourceError << open << granted << 8006;
    QTest::addRow("read error") << QSerialPort::ReadError << open << granted << 8007;
    QTest::addRow("write error") << QSerialPort::WriteError << open << granted << 8008;
    QTest::addRow("not open") << QSerialPort::NotOpenError << open << granted << 8009;
    QTest::addRow("timeout") << QSerialPort::TimeoutError << open << granted << 8010;
    QTest::addRow("unknown") << QSerialPort::UnknownError << opening << granted << 8000;
}

void TestPortErrors::code()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(PortPhase, phase);
    QFETCH(DeviceAccess, access);
    QFETCH(int, code);
    QCOMPARE(PortErrorCode(error, phase, access), code);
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
