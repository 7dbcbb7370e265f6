#include "station_command.h"

#include "charger_commands.h"
#include "locked_profile.h"
#include "login_word.h"
#include "port_event.h"
#include "private_files.h"
#include "runtime_errors.h"
#include "whole_file_write.h"
#include "profile_input.h"
#include "results_location.h"
#include "results_errors.h"
#include "results_store.h"
#include "station.h"
#include "string_table.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTextStream>

#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
/// How long the end of a run gives the results database to take what waits in the spool: every
/// record is in the spool already, so a database that does not answer never holds the end for longer.
constexpr int kFlushMs = 2'000;

#ifdef Q_OS_UNIX
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

/// The signals that stop a station: Ctrl+C, a kill, a closed terminal (an SSH session dropped), Ctrl+\.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// The stop signals as bytes on a pipe, for the event loop; the handlers before are put back at the end.
class StopSignals
{
public:
    StopSignals()
    {
        if (::pipe(g_stopPipe) != 0)
            return;
        for (int fd : g_stopPipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        struct sigaction action{};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &action, &m_before[i]);
        m_notifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    }
    ~StopSignals()
    {
        m_notifier.reset();
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &m_before[i], nullptr);
        for (int &fd : g_stopPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    QSocketNotifier *notifier() const { return m_notifier.get(); }
    /// The signals that arrived since the last call.
    int take()
    {
        char bytes[16];
        int count = 0;
        for (ssize_t n; (n = ::read(g_stopPipe[0], bytes, sizeof bytes)) > 0;)
            count += int(n);
        return count;
    }

private:
    struct sigaction m_before[std::size(kStopSignals)]{};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
#endif

QByteArray jsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

/// What a person or a line controller sees of the station: one line per event, each prefixed by its
/// port and written whole, and on a terminal a live line per port below them.
class StationConsole
{
public:
    StationConsole(QTextStream &out, const QStringList &ports, bool json, bool live)
        : m_out(out), m_ports(ports), m_json(json), m_live(live && !json)
    {
    }

    void event(const PortEvent &e)
    {
        if (m_json) {
            const QString kind = e.endsUnit() ? QStringLiteral("unit")
                                 : e.state == PortState::NotRecorded ? QStringLiteral("not-recorded")
                                                                     : QStringLiteral("port");
            QJsonObject line{{QStringLiteral("event"), kind}, {QStringLiteral("port"), e.port},
                             {QStringLiteral("state"), PortStateKey(e.state)}};
            if (e.record)
                line.insert(QStringLiteral("record"), ResultRecordToJson(*e.record));
            if (!e.endsUnit()) {
                if (e.percent >= 0)
                    line.insert(QStringLiteral("percent"), e.percent);
                if (!e.serial.isEmpty())
                    line.insert(QStringLiteral("serial"), e.serial);
                if (!e.text.isEmpty())
                    line.insert(QStringLiteral("text"), e.text);
            }
            writeLine(QString::fromUtf8(jsonLine(line)));
            return;
        }
        const QString text = PortEventText(e, m_english);
        m_status.insert(e.port, text);
        // A step's percentages only move the live line; a new state or a unit's end is a line of its own.
        const bool newState = !m_states.contains(e.port) || m_states.value(e.port) != e.state || e.record;
        m_states.insert(e.port, e.state);
        if (newState)
            writeLine(QStringLiteral("[%1] %2").arg(e.port, text));
        else
            redraw();
    }

    void results(const ResultsStatus &status)
    {
        if (status.state == m_resultsState && status.spooled == m_spooled && status.heldInMemory == m_held)
            return;
        m_resultsState = status.state;
        m_spooled = status.spooled;
        m_held = status.heldInMemory;
        if (m_json) {
            QJsonObject line{{QStringLiteral("event"), QStringLiteral("results")},
                             {QStringLiteral("state"), ResultsStateKey(status.state)},
                             {QStringLiteral("text"), ResultsStatusText(status, m_english)},
                             {QStringLiteral("spooled"), status.spooled},
                             {QStringLiteral("written"), status.written},
                             {QStringLiteral("notKept"), status.heldInMemory}};
            if (status.notAnsweringSince.isValid())
                line.insert(QStringLiteral("notAnsweringSince"), RecordTimeText(status.notAnsweringSince));
            writeLine(QString::fromUtf8(jsonLine(line)));
        } else if (status.state != ResultsState::Starting) {
            writeLine(QStringLiteral("[results] ") + ResultsStatusText(status, m_english));
        }
    }

    void note(const QString &text)
    {
        if (m_json)
            writeLine(QString::fromUtf8(jsonLine({{QStringLiteral("event"), QStringLiteral("note")}, {QStringLiteral("text"), text}})));
        else
            writeLine(text);
    }

    void writeLine(const QString &line)
    {
        clearStatus();
        m_out << line << '\n';
        redraw();
    }

    /// The live lines go for good; what follows are plain lines.
    void end()
    {
        clearStatus();
        m_live = false;
    }

private:
    int width() const
    {
#ifdef Q_OS_UNIX
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10)
            return size.ws_col - 1;
#endif
        return 79;
    }
    void clearStatus()
    {
        if (m_drawn > 0)
            m_out << "\x1b[" << m_drawn << "A\x1b[J";
        m_drawn = 0;
    }
    void redraw()
    {
        if (!m_live) {
            m_out.flush();
            return;
        }
        clearStatus();
        // One screen line per port, never wrapped: the count of lines to clear must be exact.
        const int columns = width();
        for (const QString &port : m_ports) {
            const QString line = QStringLiteral("  %1  %2").arg(port, m_status.value(port, PortStateText(PortState::Waiting, m_english)));
            m_out << line.left(columns) << '\n';
            ++m_drawn;
        }
        m_out.flush();
    }

    QTextStream &m_out;
    QStringList m_ports;
    bool m_json;
    bool m_live;
    Language m_english{Language::kEnglish};
    QHash<QString, QString> m_status;
    QHash<QString, PortState> m_states;
    int m_drawn = 0;
    ResultsState m_resultsState = ResultsState::Starting;
    qint64 m_spooled = -1;
    qint64 m_held = 0;
};

bool stdoutIsTerminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDOUT_FILENO);
#else
    return false;
#endif
}

/// Whether the profile read may be programmed: whole, or partial with --allow-partial, and with the
/// SHA-256 the command expects. Says why not on err.
bool profileMayBeProgrammed(const StationCommand &command, const LockedProfileRead &read, QTextStream &err)
{
    if (!CheckProfileInput(command.profile, ProfileInputNeed::WholeProfile, read.report, err,
                           QStringLiteral("nothing programmed"))
        || !read.profile)
        return false;
    if (!CheckProfileCoverage(command.profile, read.report, command.allowPartial, err, QStringLiteral("Nothing programmed")))
        return false;
    if (!command.quiet)
        PrintProfileReadNotes(command.profile, read.report, err);
    const LockedProfile &profile = *read.profile;
    if (!command.expectSha256.isEmpty() && !SameSha256(command.expectSha256, profile.sha256)) {
        err << "kennwerk-cli: nothing programmed: the profile '" << command.profile << "' has the SHA-256 "
            << profile.sha256 << ", not the expected " << command.expectSha256.toLower() << Qt::endl;
        return false;
    }
    return true;
}

/// Makes the sheets and backup folders the line's own. A folder that cannot take the sheets would fail
/// every unit after it was programmed: false, with the reason on err, before any unit.
bool prepareStationFolders(const StationCommand &command, QTextStream &err)
{
    for (const auto &[folder, option] : {std::pair{command.sheetsFolder, "--sheets"}, std::pair{command.backupFolder, "--backup"}}) {
        if (folder.isEmpty())
            continue;
        const QFileInfo info(folder);
        int osError = 0;
        if (info.exists() ? !info.isDir() : !MakeFolderPath(folder, &osError)) {
            err << "kennwerk-cli: nothing programmed: " << option << " '" << folder << "' "
                << (info.exists() ? QStringLiteral("is not a folder")
                                  : QStringLiteral("could not be made (%1)").arg(SystemErrorText(osError, Language::kEnglish)))
                << Qt::endl;
            return false;
        }
        MakePrivateFolder(folder); // the line's, not every account's
    }
    return true;
}

/// What every port of the station is given, from the command.
StationSetup stationSetup(const StationCommand &command)
{
    StationSetup setup;
    setup.station = command.stationName.isEmpty() ? QSysInfo::machineHostName() : command.stationName;
    setup.operatorName = command.operatorName;
    setup.sheetsFolder = command.sheetsFolder;
    setup.backupFolder = command.backupFolder;
    setup.once = command.once;
    setup.again = command.again;
    setup.resync = command.resync;
    setup.toolVersion = QStringLiteral("kennwerk-cli " KENNWERK_VERSION);
    setup.timing.replyTimeoutMs = command.replyTimeoutMs;
    return setup;
}

/// The first lines of a run: the station, its profile, where the results go and the ports.
void writeStart(StationConsole &console, const StationCommand &command, const StationSetup &setup,
                const LockedProfile &profile, const ResultsLocation &location)
{
    if (command.json) {
        console.writeLine(QString::fromUtf8(jsonLine({{QStringLiteral("event"), QStringLiteral("start")},
                                                      {QStringLiteral("station"), setup.station},
                                                      {QStringLiteral("profile"), profile.name},
                                                      {QStringLiteral("sha256"), profile.sha256},
                                                      {QStringLiteral("ports"), QJsonArray::fromStringList(command.ports)},
                                                      {QStringLiteral("results"), location.shown()}})));
    } else {
        console.writeLine(QStringLiteral("Station %1: profile %2, SHA-256 %3").arg(setup.station, profile.name, profile.sha256));
        console.writeLine(QStringLiteral("Results: %1; ports: %2").arg(location.shown(), command.ports.join(QStringLiteral(", "))));
    }
}

/// Runs the station on the program's own event loop until every port has ended. The first stop
/// signal takes no new units, a second one aborts the units in progress.
void runUntilFinished(Station &station, StationConsole &console, const QStringList &ports)
{
    bool finished = false;
    QObject::connect(&station, &Station::finished, &station, [&finished] {
        finished = true;
        QCoreApplication::quit();
    });
#ifdef Q_OS_UNIX
    StopSignals stopSignals;
    int signalsSeen = 0;
    if (stopSignals.notifier()) {
        QObject::connect(stopSignals.notifier(), &QSocketNotifier::activated, &station, [&] {
            const int before = signalsSeen;
            signalsSeen += stopSignals.take();
            if (before == 0 && signalsSeen == 1) {
                console.note(QStringLiteral("Stopping: no new units; the units in progress are finished (again to abort them)."));
                station.stop();
            } else if (signalsSeen > 1 && before <= 1) {
                console.note(QStringLiteral("Aborting the units in progress."));
                station.abort();
            }
        });
    }
#endif
    station.start(ports);
    if (!finished)
        QCoreApplication::exec();
}

/// The last lines of a run: the totals, and with --json the serials of records that were not kept.
void writeTotals(StationConsole &console, const StationCommand &command, const StationTotals &totals,
                 const ResultsFlush &flush, const ResultsStore &store)
{
    if (command.json) {
        console.writeLine(QString::fromUtf8(jsonLine({{QStringLiteral("event"), QStringLiteral("totals")},
                                                      {QStringLiteral("passed"), totals.passed},
                                                      {QStringLiteral("failed"), totals.failed},
                                                      {QStringLiteral("aborted"), totals.aborted},
                                                      {QStringLiteral("total"), totals.total()},
                                                      {QStringLiteral("spooled"), flush.status.spooled},
                                                      {QStringLiteral("notKept"), flush.status.heldInMemory}})));
    }
    if (command.json && !store.heldRecords().isEmpty()) {
        QJsonArray serials;
        for (const ResultRecord &record : store.heldRecords())
            serials << record.unitSerial;
        console.writeLine(QString::fromUtf8(jsonLine({{QStringLiteral("event"), QStringLiteral("lost")}, {QStringLiteral("serials"), serials}})));
    }
    if (!command.json) {
        console.writeLine(QStringLiteral("Totals: %1 passed, %2 failed, %3 aborted, %4 in all")
                              .arg(totals.passed)
                              .arg(totals.failed)
                              .arg(totals.aborted)
                              .arg(totals.total()));
    }
}

} // namespace

int RunStation(const StationCommand &command, QTextStream &out, QTextStream &err)
{
    const Language english(Language::kEnglish);
    const ParsedResultsLocation location = ParseResultsLocation(command.results);
    if (!location.location) {
        err << "kennwerk-cli: " << ResultsErrorText(location.error, english) << Qt::endl;
        return kExitUsage;
    }
    // Read once: the SHA-256 printed and recorded is of the bytes sent, whatever happens to the file later.
    const LockedProfileRead read = ReadLockedProfile(command.profile);
    if (!profileMayBeProgrammed(command, read, err))
        return kExitFailed;
    const LockedProfile &profile = *read.profile;
    // Results, spool, backups and sheets are the line's, not every account's.
    UseStationFileMask();
    if (!prepareStationFolders(command, err))
        return kExitFailed;
    // A target that can never take records (a folder, read only, no right to insert, a newer schema)
    // is refused now; only a database that cannot be reached is spooled for.
    if (const ResultsError error = CheckResultsTarget(*location.location)) {
        err << "kennwerk-cli: nothing programmed: " << ResultsErrorText(error, english) << Qt::endl;
        return kExitFailed;
    }
    std::optional<QByteArray> word = ObtainStationLoginWord(command.loginWordFile, command.quiet, err);
    if (!word)
        return kExitFailed;

    const StationSetup setup = stationSetup(command);
    ResultsStore store(*location.location);
    Station station(setup, read.profile, *word, &store);
    WipeSecret(*word);
    const QString recovered = RecoveredAttemptsText(store.recoveredAttempts(), english);

    StationConsole console(out, command.ports, command.json, stdoutIsTerminal());
    writeStart(console, command, setup, profile, *location.location);
    if (!recovered.isEmpty())
        console.note(recovered);
    QObject::connect(&station, &Station::portEvent, &station, [&console](const PortEvent &e) { console.event(e); });
    QObject::connect(&store, &ResultsStore::statusChanged, &station,
                     [&console](const ResultsStatus &status) { console.results(status); });
    runUntilFinished(station, console, command.ports);

    const ResultsFlush flush = store.flush(QDeadlineTimer(kFlushMs));
    console.end();
    const StationTotals totals = station.totals();
    writeTotals(console, command, totals, flush, store);
    out.flush();
    if (const QString left = ResultsFlushText(flush, english); !left.isEmpty())
        err << "kennwerk-cli: " << left << Qt::endl;
    // A record that is neither in the database nor in the spool is lost with this process: by name.
    const QString lost = LostRecordsText(store.heldRecords(), english);
    if (!lost.isEmpty())
        err << "kennwerk-cli: " << lost << Qt::endl;
    return totals.failed == 0 && totals.aborted == 0 && lost.isEmpty() && !station.recordsFailed() ? kExitOk : kExitFailed;
}

} // namespace kw
