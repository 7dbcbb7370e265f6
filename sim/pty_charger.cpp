#include "pty_charger.h"

#include "frame_log.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/timerfd.h>
#endif

#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>
#endif

namespace kw::sim {

namespace {

constexpr qint64 kNsPerMs = 1'000'000;
/// The model answers only when a frame ends (ETX) and changes state only when a text ends (LF), so
/// the bytes in between can wait for the next of these without changing when anything happens.
bool modelActsOn(char byte)
{
    return byte == char(kw::kFrameEnd) || byte == '\n';
}

/// The last reply before a hang-up gets this many waits of this many ms to be read by the tool.
constexpr int kHangUpMaxWaits = 100;
constexpr int kHangUpWaitMs = 10;
/// How long a terminal that reports an error is left alone before it is read again.
constexpr int kReadRetryMs = 200;

QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

void warn(const QString &text)
{
    std::fprintf(stderr, "zlt-sim: %s\n", qPrintable(text));
}

bool setFlags(int fd, int statusFlags)
{
    const int status = ::fcntl(fd, F_GETFL);
    const int descriptor = ::fcntl(fd, F_GETFD);
    return status >= 0 && descriptor >= 0 && ::fcntl(fd, F_SETFL, status | statusFlags) == 0
           && ::fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) == 0;
}

} // namespace

DueTimer::DueTimer(QObject *parent) : QObject(parent)
{
#ifdef __linux__
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
#endif
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        m_notifier->setEnabled(false);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
            m_notifier->setEnabled(false);
            emit timeout();
        });
    }
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &DueTimer::timeout);
}

DueTimer::~DueTimer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 DueTimer::nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void DueTimer::start(qint64 dueNs)
{
#ifdef __linux__
    if (m_fd >= 0) {
        // An absolute time: a due time in the past fires at once. Zero would disarm the timer.
        itimerspec when{};
        const qint64 at = std::max<qint64>(dueNs, 1);
        when.it_value.tv_sec = time_t(at / 1'000'000'000);
        when.it_value.tv_nsec = long(at % 1'000'000'000);
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &when, nullptr);
        m_notifier->setEnabled(true);
        return;
    }
#endif
    const qint64 waitNs = std::max<qint64>(0, dueNs - nowNs());
    m_fallback.start(int((waitNs + kNsPerMs - 1) / kNsPerMs));
}

void DueTimer::stop()
{
#ifdef __linux__
    if (m_fd >= 0) {
        const itimerspec disarm{};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &disarm, nullptr);
        m_notifier->setEnabled(false);
        return;
    }
#endif
    m_fallback.stop();
}

PtyCharger::PtyCharger(ChargerModel &model, Options options, QObject *parent)
    : QObject(parent), m_model(model), m_options(std::move(options)), m_in(m_options.paced),
      m_out(m_options.paced, m_options.uartFifo, m_model.faults().latencyMs)
{
    m_retryRead.setSingleShot(true);
    connect(&m_inTimer, &DueTimer::timeout, this, [this] { feedDueInput(); });
    connect(&m_outTimer, &DueTimer::timeout, this, [this] { sendDueOutput(); });
    connect(&m_retryRead, &QTimer::timeout, this, [this] {
        if (m_readNotifier)
            m_readNotifier->setEnabled(true);
    });
}

PtyCharger::~PtyCharger()
{
    stop();
}

QString PtyCharger::start()
{
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        return systemError(QStringLiteral("cannot open a pseudo-terminal"));
    termios settings{};
    if (::tcgetattr(m_slave, &settings) != 0)
        return systemError(QStringLiteral("cannot read the terminal settings"));
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0)
        return systemError(QStringLiteral("cannot make the terminal raw"));
    if (!setFlags(m_master, O_NONBLOCK) || !setFlags(m_slave, 0))
        return systemError(QStringLiteral("cannot set the terminal flags"));
    const char *name = ::ttyname(m_slave);
    if (name == nullptr)
        return systemError(QStringLiteral("cannot name the terminal"));
    m_slaveName = QString::fromLocal8Bit(name);

    const QByteArray link = QFile::encodeName(m_options.linkPath);
    struct stat existing{};
    if (::lstat(link.constData(), &existing) == 0) {
        // A link left behind by an earlier run is replaced; anything else at the path is not ours.
        if (!S_ISLNK(existing.st_mode))
            return m_options.linkPath + QStringLiteral(": exists and is no symbolic link");
        if (::unlink(link.constData()) != 0)
            return systemError(m_options.linkPath);
    }
    if (::symlink(name, link.constData()) != 0)
        return systemError(m_options.linkPath);
    m_linkMade = true;

    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return m_options.logPath + QStringLiteral(": ") + m_log.errorString();
    }

    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { readInput(); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { sendDueOutput(); });
    return {};
}

void PtyCharger::stop()
{
    writeLog();
    m_inTimer.stop();
    m_outTimer.stop();
    m_retryRead.stop();
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    if (m_linkMade) {
        // Only our own link goes: a later run may have put its own in its place.
        if (QFileInfo(m_options.linkPath).symLinkTarget() == m_slaveName)
            QFile::remove(m_options.linkPath);
        m_linkMade = false;
    }
    m_log.close();
}

void PtyCharger::readInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            if (!m_hangUpPending)
                m_in.push(QByteArray(buffer, n), nowNs());
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The terminal side reports an error (EIO while no one holds it): look again later rather
        // than spin on a notifier that stays ready.
        m_readNotifier->setEnabled(false);
        m_retryRead.start(kReadRetryMs);
        break;
    }
    feedDueInput();
}

void PtyCharger::feedDueInput()
{
    const qint64 turnaroundNs = qint64(m_options.turnaroundMs) * kNsPerMs;
    // Byte by byte with each byte's own due time, so that a late timer does not delay the replies.
    for (const WirePacer::DueByte &due : m_in.takeDue(nowNs())) {
        const QByteArray reply = m_model.receive(QByteArray(1, due.byte));
        if (!reply.isEmpty())
            m_out.push(reply, due.dueNs + turnaroundNs);
    }
    writeLog();
    if (const QString error = m_model.takeDumpError(); !error.isEmpty())
        warn(QStringLiteral("cannot write the profile: ") + error);
    if (m_model.hungUp() && !m_hangUpPending) {
        m_hangUpPending = true;
        m_in = WirePacer(m_options.paced);
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
        m_retryRead.stop();
    }
    if (const auto next = m_in.nextDueNs(modelActsOn))
        m_inTimer.start(*next);
    else
        m_inTimer.stop();
    sendDueOutput();
}

void PtyCharger::sendDueOutput()
{
    // A piece a write of its own: the tool reads at least each write apart that it waits for.
    for (const QByteArray &piece : m_out.takeDue(nowNs())) {
        m_unsent.append(piece);
        flushOutput();
    }
    flushOutput();
    arm(m_outTimer, m_out.nextDueNs());
    if (m_hangUpPending && m_hangUpWaits == 0 && m_out.isEmpty() && m_unsent.isEmpty())
        hangUp();
}

void PtyCharger::flushOutput()
{
    while (!m_unsent.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_unsent.constData(), size_t(m_unsent.size()));
        if (n > 0) {
            m_unsent.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The terminal's input queue is full (no one reads it): go on when it has room.
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_unsent.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyCharger::arm(DueTimer &timer, std::optional<qint64> dueNs)
{
    if (dueNs)
        timer.start(*dueNs);
    else
        timer.stop();
}

void PtyCharger::writeLog()
{
    const auto &records = m_model.log();
    for (; m_logged < records.size(); ++m_logged) {
        if (m_log.isOpen())
            m_log.write(FormatLogLine(records[m_logged]));
    }
}

void PtyCharger::hangUp()
{
    if (m_master < 0)
        return;
    // Closing the terminal throws away what the tool has not read yet, and the reply before the
    // hang-up belongs to the line: wait, briefly, until the tool has taken it.
    int waiting = 0;
    if (m_hangUpWaits < kHangUpMaxWaits && ::ioctl(m_slave, TIOCINQ, &waiting) == 0
        && (waiting > 0 || m_hangUpWaits == 0)) {
        ++m_hangUpWaits;
        QTimer::singleShot(kHangUpWaitMs, this, [this] { hangUp(); });
        return;
    }
    m_hangUpPending = false;
    stop();
    emit hungUp();
}

} // namespace kw::sim
