/*
 * Runs the zlt-sim program as a separate process and talks to it through a pseudo-terminal, as a
 * tool talking to a charger would. Simulator owns the temporary folder, the login word file and
 * the process; start() returns the link path the program prints, and Device opens that path with
 * plain POSIX calls. A test then writes the login text, exchanges frames and ends the program with
 * stop(), expecting exit code 0. One test also reads the frame log and profile dump the program
 * leaves, and another runs it with bad arguments to check its exit code and messages.
 */
#include "sim_test_support.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace kw;
using namespace simtest;

namespace {

constexpr int kWaitMs = 5000;

/// The device end of the line, opened the way a plain POSIX program would.
class Device
{
public:
    explicit Device(const QString &path)
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; O_NONBLOCK
        // makes read() return at once, so waiting is left to poll() with its time limit.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        // Raw mode turns off echo, line buffering and CR/LF translation, which would otherwise
        // alter frames or hold them until a line end.
        if (m_fd >= 0 && ::tcgetattr(m_fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_fd, TCSANOW, &settings);
        }
    }
    ~Device() { close(); }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // -1 marks the device closed, so the destructor after an explicit close() does nothing.
        m_fd = -1;
    }
    // A short write counts as failure and is not retried; the requests here are a few bytes long.
    bool write(const QByteArray &bytes) { return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }

    /// Reads until count bytes have come or the wait is over.
    QByteArray read(qsizetype count)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(kWaitMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buffer[64];
            // Asks for no more than is still missing, so bytes of a following reply stay in the
            // terminal.
            const ssize_t n = ::read(m_fd, buffer, size_t(std::min<qsizetype>(sizeof buffer, count - bytes.size())));
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

    /// Reads until count bytes have come or the wait is over; each read() of the device on its own, as
    /// the terminal handed the bytes on.
    QList<QByteArray> readPieces(qsizetype count)
    {
        QList<QByteArray> pieces;
        qsizetype got = 0;
        QDeadlineTimer deadline(kWaitMs);
        while (got < count && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            // Larger than the replies read here, so a piece ends where the terminal ended it and
            // not at the edge of the buffer.
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pieces.append(QByteArray(buffer, n));
            got += n;
        }
        return pieces;
    }

    /// Sends a request and reads a reply of the expected size.
    QByteArray exchange(const QByteArray &request, qsizetype replySize)
    {
        return write(request) ? read(replySize) : QByteArray();
    }

    /// True once the far end has gone: a read reports the hang-up instead of waiting.
    bool hungUp()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) <= 0)
            return false;
        // A hang-up may show as a poll flag, as end of file or as EIO, so the three count alike;
        // an ordinary byte is consumed and means the line still lives.
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        char byte;
        const ssize_t n = ::read(m_fd, &byte, 1);
        return n == 0 || (n < 0 && errno == EIO);
    }

private:
    int m_fd = -1;
};

/// zlt-sim run in a temporary folder with a fresh login word in a file.
class Simulator
{
public:
    Simulator() : m_word(randomLoginWord()) { writeWordFile(m_word + "\n"); }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QByteArray loginText() const { return m_word + "\r\n"; }
    const QByteArray &word() const { return m_word; }
    QProcess &process() { return m_process; }
    void writeWordFile(const QByteArray &content)
    {
        QFile file(path("word"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

    /// Starts it on the link "tty" and returns the path it printed.
    QString start(const QStringList &extra)
    {
        m_process.start(QStringLiteral(ZLT_SIM),
                        QStringList{"--link", path("tty"), "--login-word-file", path("word")} + extra);
        // Callers open the link as soon as this returns, so the printed line has to mean that the
        // link is ready. No output within kWaitMs gives an empty path.
        if (!m_process.waitForReadyRead(kWaitMs))
            return {};
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    /// Runs it to its end with the given arguments only; its exit code.
    int run(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(ZLT_SIM), arguments);
        // A timeout or a crash yields -1, which cannot pass for the exit code 2 that the refusal
        // test expects.
        if (!m_process.waitForFinished(kWaitMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    /// SIGTERM and its exit code.
    int stop()
    {
        // A process that dies of the signal counts as a crash in QProcess and gives -1; 0 needs
        // the program to catch SIGTERM and leave in order.
        m_process.terminate();
        m_process.waitForFinished(kWaitMs);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Matters when a check fails before stop(): the process is killed and reaped while m_dir,
    // destroyed after this body, still exists.
    ~Simulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_word;
    QProcess m_process;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestZltSim : public QObject
{
    Q_OBJECT

private slots:
    void answersOverThePseudoTerminal_data();
    void answersOverThePseudoTerminal();
    void downloadSurvivesReopenAndIsDumpedAndLogged();
    void hangUpTakesTheDeviceAway();
    void latencyHandsOnEachReplyWholeAndLate();
    void uartFifoHandsOnWholePieces();
    void refusesBadInvocations_data();
    void refusesBadInvocations();
};

void TestZltSim::answersOverThePseudoTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::addRow("unpaced") << QStringList{} << get(1) << typeDigitReply();
    QTest::addRow("paced with a turnaround") << QStringList{"--paced", "--turnaround-ms", "5"} << get(1) << typeDigitReply();
    // 30 is 1E in the reply's value field, and the sum before the final 03 adds up the bytes ahead
    // of it: 02 + 43 + 00 + 01 + 0A + 00 + 1E = 6E.
    QTest::addRow("identity option") << QStringList{"--type-digit", "30"} << get(1) << hex("02 43 00 01 0A 00 1E 00 6E 03");
    QTest::addRow("fault option") << QStringList{"--fault", "old-firmware"} << get(6) << hex("02 43 00 06 0A 00 C7 01 1C 03");
    QTest::addRow("paced through a FIFO") << QStringList{"--paced", "--uart-fifo", "14"} << get(1) << typeDigitReply();
    QTest::addRow("latency") << QStringList{"--fault", "latency=5"} << get(1) << typeDigitReply();
    QTest::addRow("refusal by hex id") << QStringList{"--fault", "refuse=0x14"} << set(20, 1440)
                                       << hex("02 44 00 14 09 15 00 78 03");
}

void TestZltSim::answersOverThePseudoTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    Simulator sim;
    const QString link = sim.start(arguments);
    QCOMPARE(link, sim.path("tty"));
    Device device(link);
    QVERIFY(device.isOpen());
    // The login draws no reply, so the next bytes read belong to the request.
    QVERIFY(device.write(sim.loginText()));
    QCOMPARE(device.exchange(request, reply.size()).toHex(' '), reply.toHex(' '));
    device.close();
    QCOMPARE(sim.stop(), 0);
}

void TestZltSim::downloadSurvivesReopenAndIsDumpedAndLogged()
{
    Simulator sim;
    const QString link = sim.start({"--log", sim.path("frames.jsonl"), "--dump-profile", sim.path("active.pfl")});
    QVERIFY(!link.isEmpty());
    {
        Device device(link);
        // Two lines in one write: the program must split them at the line ends, log in on the
        // second and record them as separate texts.
        QVERIFY(device.write("dummy\r\n" + sim.loginText()));
        QCOMPARE(device.exchange(get(1), 10), typeDigitReply());
    }
    // The tool closed the device; it must open again with the charger still logged in.
    Device device(link);
    QVERIFY(device.isOpen());
    QCOMPARE(device.exchange(downloadStart(), 9), hex("02 45 F0 00 09 16 01 56 03"));
    QCOMPARE(device.exchange(set(20, 1000), 9), hex("02 45 00 14 09 06 00 6A 03"));
    QCOMPARE(device.exchange(downloadEnd(), 9), hex("02 45 F0 00 09 1B 01 5B 03"));
    // The raw 1000 shows up as 50 in the dump, a factor of 20. The file is read right after the
    // reply to downloadEnd, so it has to be in place by the time that reply arrives.
    QVERIFY(readFile(sim.path("active.pfl")).contains("\r\nBatterie_Nennspannung=50\r\n"));
    QCOMPARE(device.exchange(set(21, 40), 9), hex("02 45 00 15 09 06 00 6B 03"));
    QCOMPARE(device.exchange(logout(), 9), hex("02 45 F0 01 09 04 01 45 03"));
    device.close();

    QCOMPARE(sim.stop(), 0);
    // exists() follows the link and is false for a dangling one too, so isSymLink() checks that
    // the link itself has gone.
    QVERIFY2(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink(), "the link is removed at exit");
    // The set after the download went live at once and reaches the dump written at exit.
    QVERIFY(readFile(sim.path("active.pfl")).contains("\r\nTemp_Koeff_Gasungsspannung=-0.4\r\n"));

    const QList<QByteArray> lines = readFile(sim.path("frames.jsonl")).split('\n');
    // The five sets are the start and end of the download, the two values and the logout; split()
    // adds an empty entry after the final LF, which makes 15.
    QCOMPARE(lines.size(), 2 + 2 + 5 * 2 + 1); // two texts, a get and five sets, each with its reply; final LF
    QVERIFY(lines[0].startsWith(R"({"t_ms":)") && lines[0].endsWith(R"(,"dir":"in","text":"dummy\r\n","hex":"64 75 6D 6D 79 0D 0A"})"));
    QVERIFY(lines[1].endsWith(R"(,"dir":"in","text":"<login>"})"));
    QVERIFY(lines[2].endsWith(R"(,"dir":"in","hex":"02 42 00 01 08 00 4D 03"})"));
    QVERIFY(lines[3].endsWith(R"(,"dir":"out","hex":"02 43 00 01 0A 00 09 00 59 03"})"));
    QVERIFY(!readFile(sim.path("frames.jsonl")).contains(sim.word()));
    QVERIFY(!sim.process().readAllStandardError().contains(sim.word()));
}

void TestZltSim::hangUpTakesTheDeviceAway()
{
    Simulator sim;
    const QString link = sim.start({"--fault", "hang-up-after=1"});
    Device device(link);
    QVERIFY(device.write(sim.loginText()));
    QCOMPARE(device.exchange(get(1), 10), typeDigitReply());
    QVERIFY(device.hungUp());
    // The link may go a little after the hang-up is seen, hence the retry. The process itself
    // stays up without a device until SIGTERM.
    QTRY_VERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(sim.process().state(), QProcess::Running);
    QCOMPARE(sim.stop(), 0);
}

// What an adapter with a latency timer does to a reply: nothing of it comes sooner than the timer,
// and then all of it at once.
void TestZltSim::latencyHandsOnEachReplyWholeAndLate()
{
    constexpr int kLatencyMs = 40;
    Simulator sim;
    // The timer counts from the reply's last byte, and ten bytes take about 5.2 ms on the paced
    // line, so the expected delay lies above the 40 ms checked.
    const QString link = sim.start({"--paced", "--fault", QStringLiteral("latency=%1").arg(kLatencyMs)});
    Device device(link);
    QVERIFY(device.write(sim.loginText()));
    for (int exchange = 0; exchange < 3; ++exchange) {
        QElapsedTimer sent;
        sent.start();
        QVERIFY(device.write(get(1)));
        const QList<QByteArray> pieces = device.readPieces(typeDigitReply().size());
        const qint64 elapsedMs = sent.elapsed();
        QCOMPARE(pieces, QList<QByteArray>{typeDigitReply()});
        QVERIFY2(elapsedMs >= kLatencyMs, qPrintable(QString::number(elapsedMs)));
    }
    QCOMPARE(sim.stop(), 0);
}

// Whatever the reader's pace, a piece of a FIFO is never handed on in part: each read ends where a
// piece of 4 ends (two may come together when the reader is late).
void TestZltSim::uartFifoHandsOnWholePieces()
{
    Simulator sim;
    const QString link = sim.start({"--paced", "--uart-fifo", "4"});
    Device device(link);
    QVERIFY(device.write(sim.loginText()));
    const QList<qsizetype> pieceEnds{4, 8, 10};
    for (int exchange = 0; exchange < 3; ++exchange) {
        QVERIFY(device.write(get(1)));
        const QList<QByteArray> pieces = device.readPieces(typeDigitReply().size());
        qsizetype end = 0;
        for (const QByteArray &piece : pieces) {
            // end is the running total: reads of 8 and 2 bytes end at 8 and 10 and pass, while a
            // first read of 6 would end inside the second piece and fail.
            end += piece.size();
            QVERIFY2(pieceEnds.contains(end), qPrintable(QStringLiteral("a read ends at byte %1").arg(end)));
        }
        QCOMPARE(pieces.join(), typeDigitReply());
    }
    QCOMPARE(sim.stop(), 0);
}

void TestZltSim::refusesBadInvocations_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@tty" and "@word" name files in the test's folder
    QTest::addColumn<QByteArray>("wordFile");

    const QStringList usual{"--link", "@tty", "--login-word-file", "@word"};
    QTest::addRow("no link") << QStringList{"--login-word-file", "@word"} << QByteArray();
    QTest::addRow("no login word file") << QStringList{"--link", "@tty"} << QByteArray();
    QTest::addRow("missing login word file") << QStringList{"--link", "@tty", "--login-word-file", "@none"} << QByteArray();
    QTest::addRow("word too short") << usual << QByteArray("abcdef\n");
    QTest::addRow("word in capitals") << usual << QByteArray("<W>\n").replace("<W>", randomLoginWord().toUpper());
    QTest::addRow("word with a digit") << usual << QByteArray("abcdef1\n");
    QTest::addRow("empty word file") << usual << QByteArray("");
    QTest::addRow("unknown fault") << usual + QStringList{"--fault", "sleepy"} << QByteArray();
    QTest::addRow("bad fault rate") << usual + QStringList{"--fault", "drop=2"} << QByteArray();
    QTest::addRow("identity out of range") << usual + QStringList{"--year", "70000"} << QByteArray();
    QTest::addRow("negative turnaround") << usual + QStringList{"--turnaround-ms", "-1"} << QByteArray();
    QTest::addRow("unknown option") << usual + QStringList{"--baud", "9600"} << QByteArray();
    QTest::addRow("no FIFO of 0") << usual + QStringList{"--uart-fifo", "0"} << QByteArray();
    QTest::addRow("FIFO above 64") << usual + QStringList{"--uart-fifo", "65"} << QByteArray();
    QTest::addRow("latency above a minute") << usual + QStringList{"--fault", "latency=60001"} << QByteArray();
}

void TestZltSim::refusesBadInvocations()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, wordFile);

    Simulator sim;
    // A null array keeps the word file from the constructor; the test is isNull(), so an empty but
    // non-null array still replaces the file.
    if (!wordFile.isNull())
        sim.writeWordFile(wordFile);
    // Names get their folder here because it exists only once the Simulator does; @none becomes a
    // path with no file behind it.
    for (QString &a : arguments) {
        if (a.startsWith(QLatin1Char('@')))
            a = sim.path(qPrintable(a.mid(1)));
    }
    QCOMPARE(sim.run(arguments), 2);
    QVERIFY(sim.process().readAllStandardOutput().isEmpty());
    const QByteArray error = sim.process().readAllStandardError();
    QVERIFY(error.startsWith("zlt-sim: "));
    QVERIFY(!error.contains(sim.word()));
    // An empty array is found in any text, so the check is skipped for rows without word content
    // of their own.
    QVERIFY(!wordFile.isEmpty() ? !error.contains(wordFile.trimmed()) : true);
    QVERIFY(!QFileInfo(sim.path("tty")).isSymLink());
}

QTEST_GUILESS_MAIN(TestZltSim)
#include "tst_zlt_sim.moc"
