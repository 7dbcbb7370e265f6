#include "log_categories.h"
#include "port_errors.h"
#include "qt_serial_channel.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kw;

namespace {

/// A pseudo-terminal whose far end (the master) plays the charger. Raw mode, so every byte value
/// crosses unchanged.
///
/// QSerialPort locks a device by a lock file named after it (LCK..pts_N). The fixture keeps its own
/// handle on the device end until it is destroyed, so the number N is not handed to another process
/// while a channel of this one may still hold that lock (after a hang-up, until the channel closes).
class Pty
{
public:
    Pty()
    {
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
            return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_device = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        hangUp();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString device() const { return m_device; }
    /// The fixture's own descriptor of the device end.
    int deviceFd() const { return m_slave; }

    bool send(const QByteArray &bytes) { return ::write(m_master, bytes.constData(), bytes.size()) == bytes.size(); }

    /// What the channel wrote, once count bytes have come (after a generous guard, whatever came).
    /// Runs the event loop meanwhile: QSerialPort hands bytes to the device from its notifier.
    QByteArray receive(qsizetype count)
    {
        QByteArray got;
        for (int idle = 0; got.size() < count && idle < 500;) {
            QCoreApplication::processEvents();
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, 10) <= 0) {
                ++idle;
                continue;
            }
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else if (n < 0 && errno != EAGAIN)
                break;
        }
        return got;
    }

    /// The line settings of the device end; Linux answers for the device when asked through the master.
    termios settings() const
    {
        termios tio{};
        ::tcgetattr(m_master, &tio);
        return tio;
    }

    /// The far end goes away, as when a USB adapter is pulled.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_device;
};

QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

/// What reaches kennwerk.link while it lives, with the type of each message; debug messages only
/// when asked for, as a technician would switch them on.
class LinkTrace
{
public:
    explicit LinkTrace(bool debugOn)
    {
        s_messages.clear();
        if (debugOn)
            QLoggingCategory::setFilterRules(QStringLiteral("kennwerk.link.debug=true"));
        m_previous = qInstallMessageHandler(&LinkTrace::collect);
    }
    ~LinkTrace()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LinkTrace(const LinkTrace &) = delete;
    LinkTrace &operator=(const LinkTrace &) = delete;

    struct Message
    {
        QtMsgType type;
        QString text;
    };
    const QList<Message> &messages() const { return s_messages; }
    QStringList textsContaining(const QString &part) const
    {
        QStringList texts;
        for (const Message &m : s_messages) {
            if (m.text.contains(part))
                texts << m.text;
        }
        return texts;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, lcLink().categoryName()) == 0)
            s_messages.append({type, text});
    }
    static inline QList<Message> s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestQtSerialChannel : public QObject
{
    Q_OBJECT

private slots:
    void bytesCrossBothWaysUnchanged();
    void openSets19200_8N1WithoutFlowControl();
    void staleInputIsDroppedOnOpen();
    void farEndHangingUpFailsOnce();
    void failureHandlerMayDeleteTheChannel();
    void secondOpenOfTheSameDeviceIsInUse();
    void openFailures_data();
    void openFailures();
    void closedChannelWritesNothing();
    void failureDetailsInGerman();
    void lowLatencyRefusals_data();
    void lowLatencyRefusals();
    void refusedLowLatencyIsTracedOncePerOpen();
    void refusedLowLatencyIsSilentByDefault();
};

void TestQtSerialChannel::bytesCrossBothWaysUnchanged()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialChannel channel(pty.device());
    QSignalSpy failed(&channel, &SerialChannel::failed);
    QByteArray received;
    connect(&channel, &SerialChannel::bytesReceived, this, [&](const QByteArray &bytes) { received += bytes; });
    qint64 written = 0;
    connect(&channel, &SerialChannel::bytesWritten, this, [&](qint64 count) { written += count; });

    const SerialChannel::Result opened = channel.open();
    QCOMPARE(opened.errorCode, 0);
    QVERIFY(channel.isOpen());
    QCOMPARE(channel.deviceName(), pty.device());

    // Every byte value, so that a line discipline or software flow control (XON 0x11, XOFF 0x13,
    // CR 0x0D) that swallows or changes one shows at once.
    const QByteArray out = everyByteValue() + QByteArray("\x02\x42\x00\x01\x08\x00\x4d\x03", 8);
    QVERIFY(channel.write(out));
    QCOMPARE(pty.receive(out.size()), out);
    // The link waits for the output on this signal: it must account for every byte.
    QTRY_COMPARE(written, out.size());
    QCOMPARE(channel.bytesToWrite(), 0);

    const QByteArray in = everyByteValue();
    QVERIFY(pty.send(in.left(100)));
    QVERIFY(pty.send(in.mid(100)));
    QTRY_COMPARE(received.size(), in.size());
    QCOMPARE(received, in);
    QCOMPARE(failed.count(), 0);

    channel.close();
    QVERIFY(!channel.isOpen());
    QCOMPARE(failed.count(), 0);
}

// A pseudo-terminal carries bytes whatever the settings say, so they are checked as the device holds them.
// (Data size and parity it keeps at 8 and none whatever it is told, so those two prove nothing here.)
void TestQtSerialChannel::openSets19200_8N1WithoutFlowControl()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialChannel channel(pty.device());
    QCOMPARE(channel.open().errorCode, 0);

    const termios tio = pty.settings();
    QCOMPARE(::cfgetospeed(&tio), speed_t(B19200));
    QCOMPARE(::cfgetispeed(&tio), speed_t(B19200));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
    QVERIFY(tio.c_cflag & CREAD);
    // Raw: no line editing, no echo, no translation of CR and LF.
    QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    QCOMPARE(tio.c_iflag & (ICRNL | INLCR | IGNCR), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
}

void TestQtSerialChannel::staleInputIsDroppedOnOpen()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QVERIFY(pty.send("stale"));
    QtSerialChannel channel(pty.device());
    QByteArray received;
    connect(&channel, &SerialChannel::bytesReceived, this, [&](const QByteArray &bytes) { received += bytes; });

    QCOMPARE(channel.open().errorCode, 0);
    QVERIFY(pty.send("fresh"));
    QTRY_VERIFY(received.size() >= 5);
    QCOMPARE(received, QByteArray("fresh"));
}

void TestQtSerialChannel::farEndHangingUpFailsOnce()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialChannel channel(pty.device());
    QSignalSpy failed(&channel, &SerialChannel::failed);
    bool openWhenReported = true;
    connect(&channel, &SerialChannel::failed, this, [&] { openWhenReported = channel.isOpen(); });
    QCOMPARE(channel.open().errorCode, 0);

    pty.hangUp();
    QTRY_COMPARE(failed.count(), 1);
    const int code = failed.at(0).at(0).toInt();
    QVERIFY2(code >= 8000 && code <= 8021 && code != kPortErrorInUse, qPrintable(QString::number(code)));
    QVERIFY(failed.at(0).at(1).toString().startsWith(pty.device()));
    QVERIFY(!openWhenReported);
    QVERIFY(!channel.isOpen());
    QVERIFY(!channel.write("x"));

    // Qt 6.4 keeps signalling read errors for a hung-up device while the port stays open; with the
    // port closed, further passes of the event loop bring nothing more.
    for (int pass = 0; pass < 100; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
}

// The one who owns the channel may drop it when it reports a failure (a changed port, a closing
// window); that must not pull the port out from under code of QSerialPort that is still running.
void TestQtSerialChannel::failureHandlerMayDeleteTheChannel()
{
    Pty pty;
    QVERIFY(pty.isValid());
    auto *channel = new QtSerialChannel(pty.device());
    QPointer<QtSerialChannel> watch(channel);
    connect(channel, &SerialChannel::failed, this, [channel] { delete channel; });
    QCOMPARE(channel->open().errorCode, 0);

    pty.hangUp();
    QTRY_VERIFY(watch.isNull());
    for (int pass = 0; pass < 100; ++pass)
        QCoreApplication::processEvents();
}

void TestQtSerialChannel::secondOpenOfTheSameDeviceIsInUse()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialChannel first(pty.device());
    QtSerialChannel second(pty.device());
    QCOMPARE(first.open().errorCode, 0);

    const SerialChannel::Result refused = second.open();
    QCOMPARE(refused.errorCode, int(kPortErrorInUse));
    QVERIFY(refused.detail.startsWith(pty.device()));
    QVERIFY(!second.isOpen());

    // The refusal leaves the first connection as it was.
    QVERIFY(first.isOpen());
    QVERIFY(first.write("ok"));
    QCOMPARE(pty.receive(2), QByteArray("ok"));

    // Closing gives the device free again.
    first.close();
    QCOMPARE(second.open().errorCode, 0);
    QVERIFY(second.isOpen());
}

void TestQtSerialChannel::openFailures_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("code");
    // Paths of this test's own: QSerialPort takes the lock file of the name before it looks at the
    // device, so a name that another process tries at the same moment would be "in use".
    QTest::addRow("no such device") << "no-such-device" << int(kPortErrorNotFound);
    QTest::addRow("a file that is no serial device") << "plain-file" << int(kPortErrorUnsupported);
}

void TestQtSerialChannel::openFailures()
{
    QFETCH(QString, device);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool exists = code != kPortErrorNotFound;
    device = dir.filePath(device);
    if (exists) {
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QtSerialChannel channel(device);
    QSignalSpy failed(&channel, &SerialChannel::failed);
    const SerialChannel::Result result = channel.open();
    QCOMPARE(result.errorCode, code);
    QVERIFY(result.detail.startsWith(device));
    QVERIFY(!channel.isOpen());
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 0);
}

void TestQtSerialChannel::closedChannelWritesNothing()
{
    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialChannel channel(pty.device());
    QVERIFY(!channel.write("never"));
    QCOMPARE(channel.bytesToWrite(), 0);
    QCOMPARE(channel.open().errorCode, 0);
    channel.close();
    QVERIFY(!channel.write("never"));
}

// The window in German: an open that fails and a line that hangs up say what happened in German.
void TestQtSerialChannel::failureDetailsInGerman()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath("no-such-device");
    QtSerialChannel absent(missing);
    absent.setDetailLanguage(Language::kGerman);
    QCOMPARE(absent.open().detail, missing + ": das Gerät gibt es nicht");

    Pty pty;
    QVERIFY(pty.isValid());
    QtSerialChannel channel(pty.device());
    channel.setDetailLanguage(Language::kGerman);
    QSignalSpy failed(&channel, &SerialChannel::failed);
    QCOMPARE(channel.open().errorCode, 0);
    pty.hangUp();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(),
             pty.device() + ": die Leitung zum Ladegerät wurde geschlossen (das Gerät wurde entfernt oder aufgelegt)");
}

// Only a real serial driver has the setting; these are the answers of descriptors without one.
void TestQtSerialChannel::lowLatencyRefusals_data()
{
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QList<int>>("errors");
    QTest::addRow("pseudo-terminal") << "pty" << QList<int>{ENOTTY, EINVAL};
    QTest::addRow("pipe") << "pipe" << QList<int>{ENOTTY};
    QTest::addRow("closed descriptor") << "closed" << QList<int>{EBADF};
}

void TestQtSerialChannel::lowLatencyRefusals()
{
    QFETCH(QString, descriptor);
    QFETCH(QList<int>, errors);
    Pty pty;
    QVERIFY(pty.isValid());
    int fds[2] = {-1, -1};
    QCOMPARE(::pipe(fds), 0);
    int fd = descriptor == "pty" ? pty.deviceFd() : fds[0];
    if (descriptor == "closed") {
        ::close(fds[0]);
        fds[0] = -1;
    }
    const int error = RequestLowLatency(fd);
    for (int f : fds) {
        if (f >= 0)
            ::close(f);
    }
    QVERIFY2(errors.contains(error), qPrintable(QString::number(error) + ": " + QString::fromLocal8Bit(strerror(error))));
}

// A pseudo-terminal refuses the setting; the open goes on as if it had not been asked, and a technician
// who traces the link reads why the line keeps its latency, once for each open.
void TestQtSerialChannel::refusedLowLatencyIsTracedOncePerOpen()
{
    Pty pty;
    QVERIFY(pty.isValid());
    LinkTrace trace(true);
    QtSerialChannel channel(pty.device());
    QSignalSpy failed(&channel, &SerialChannel::failed);

    QCOMPARE(channel.open().errorCode, 0);
    QStringList lines = trace.textsContaining(QStringLiteral("latency"));
    QCOMPARE(lines.size(), 1);
    const bool namesTheRefusal = lines[0].contains(QString::fromLocal8Bit(strerror(ENOTTY)))
                                 || lines[0].contains(QString::fromLocal8Bit(strerror(EINVAL)));
    QVERIFY2(lines[0].startsWith(pty.device()) && namesTheRefusal, qPrintable(lines[0]));
    QVERIFY(channel.write("ok"));
    QCOMPARE(pty.receive(2), QByteArray("ok"));

    channel.close();
    QCOMPARE(channel.open().errorCode, 0);
    QCOMPARE(trace.textsContaining(QStringLiteral("latency")).size(), 2);
    // An open of a channel that is open already asks nothing.
    QCOMPARE(channel.open().errorCode, 0);
    QCOMPARE(trace.textsContaining(QStringLiteral("latency")).size(), 2);
    for (const LinkTrace::Message &m : trace.messages())
        QCOMPARE(m.type, QtDebugMsg);
    QCOMPARE(failed.count(), 0);
}

void TestQtSerialChannel::refusedLowLatencyIsSilentByDefault()
{
    Pty pty;
    QVERIFY(pty.isValid());
    LinkTrace trace(false);
    QtSerialChannel channel(pty.device());
    QCOMPARE(channel.open().errorCode, 0);
    QVERIFY(channel.isOpen());
    QCOMPARE(trace.messages().size(), 0);
}

QTEST_GUILESS_MAIN(TestQtSerialChannel)
#include "tst_qt_serial_channel.moc"
