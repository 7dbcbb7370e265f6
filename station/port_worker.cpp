#include "port_worker.h"

#include "device_lock.h"
#include "identity_texts.h"
#include "login_word.h"
#include "messages.h"
#include "qt_serial_channel.h"
#include "results_errors.h"
#include "results_store.h"
#include "send_job.h"
#include "serial_channel.h"
#include "sheet_pdf.h"
#include "value_helpers.h"
#include "runtime_errors.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

namespace kw {

/// The link's messages on a port: nobody is asked. A connect that found no charger is answered Cancel,
/// and the last message is kept, for the port's state.
class StationMessages : public MessageSink
{
public:
    explicit StationMessages(int languageOffset) : m_languageOffset(languageOffset) {}
    int ShowMessageByCode(int code, const QString &text, const QString &detail) override
    {
        const ComposedMessage message = ComposeMessage(code, text, m_languageOffset);
        if (message.buttons == MessageButtons::None)
            return kAnswerOk;
        lastCode = code;
        lastText = detail.isEmpty() ? message.text : message.text + QStringLiteral(" (") + detail + QLatin1Char(')');
        lastText.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (code == kMsgConnectFailed)
            return kAnswerCancel;
        return DefaultAnswer(message.buttons);
    }
    int languageOffset() const override { return m_languageOffset; }
    void clear()
    {
        lastCode = 0;
        lastText.clear();
    }

    int lastCode = 0;
    QString lastText;

private:
    int m_languageOffset;
};

/// The link's progress goes to the job's progressed(); the indicators are the port's events.
class StationLinkView : public LinkView
{
public:
    void setConnectedState(bool) override {}
    void setChargerType(const QString &) override {}
};

namespace {

/// "This unit's record could not be kept; the station takes no more units: %1"
constexpr int kTextNotRecorded = 5153;
/// "the charger stopped answering after %1; %2 of %3 values were written"
constexpr int kTextStoppedAnswering = 5246;
/// "stopped by the operator"
constexpr int kTextOperatorStop = 5237;
/// "the sheet was not written: %1"
constexpr int kTextSheetFailed = 5236;

/// The step names the records hold (never translated); UnitStepText gives them to a person.
QString stepKey(JobStep step)
{
    switch (step) {
    case JobStep::Backup:
        return QStringLiteral("backup");
    case JobStep::ReadBack:
        return QStringLiteral("read-back");
    case JobStep::Repair:
        return QStringLiteral("repair");
    case JobStep::Check:
    case JobStep::Send:
    case JobStep::Receive:
    case JobStep::Done:
        break;
    }
    return QStringLiteral("send");
}

PortState stateOf(JobStep step)
{
    switch (step) {
    case JobStep::Backup:
        return PortState::BackingUp;
    case JobStep::ReadBack:
        return PortState::ReadingBack;
    case JobStep::Repair:
        return PortState::Repairing;
    case JobStep::Check:
    case JobStep::Send:
    case JobStep::Receive:
    case JobStep::Done:
        break;
    }
    return PortState::Sending;
}

constexpr int kRowsNamed = 8;

QStringList rowNames(const Capsule &capsule, const QList<int> &ids, const Language &language)
{
    QStringList names;
    for (int id : ids)
        names << RowName(capsule, id, language);
    return names;
}

/// The first rows of ids, then how many more.
QString someRows(const Capsule &capsule, const QList<int> &ids, const Language &language)
{
    QStringList names = rowNames(capsule, ids.mid(0, kRowsNamed), language);
    if (ids.size() > kRowsNamed)
        names << QStringLiteral("+%1").arg(ids.size() - kRowsNamed);
    return names.join(QStringLiteral(", "));
}

QString backupProblem(const BackupOutcome &backup, const Capsule &capsule, const Language &language)
{
    switch (backup.problem) {
    case BackupProblem::None:
        break;
    case BackupProblem::NoIdentity:
        return language.GetResText(5240);
    case BackupProblem::Incomplete:
        return language.GetResText(5241).arg(backup.missingRows.size()) + QStringLiteral(" (")
               + someRows(capsule, backup.missingRows, language) + QLatin1Char(')');
    case BackupProblem::FolderNotMade:
        return language.GetResText(5242).arg(QDir::toNativeSeparators(QFileInfo(backup.path).path())) + QStringLiteral(" (")
               + SystemErrorText(backup.folderError, language.offset()) + QLatin1Char(')');
    case BackupProblem::NotWritten:
        return language.GetResText(5243).arg(QDir::toNativeSeparators(backup.path));
    }
    return {};
}

/// Why a send job did not succeed: one line, a stable code, and whether the station or the unit is at fault.
struct Failure
{
    QString text;
    QString code;
    FailureClass failureClass = FailureClass::Unit;
};

Failure failureOf(const SendOutcome &outcome, const Capsule &sent, const Language &language)
{
    if (outcome.endedAt == JobStep::Backup && !outcome.lineLost) {
        const bool station = outcome.backup.problem == BackupProblem::FolderNotMade || outcome.backup.problem == BackupProblem::NotWritten;
        return {language.GetResText(5231).arg(backupProblem(outcome.backup, sent, language)), QStringLiteral("backup-failed"),
                station ? FailureClass::Station : FailureClass::Unit};
    }
    if (outcome.chargerSilent) {
        // The port stayed open: the unit (or its cable at the charger) went quiet.
        const QString lastRow = outcome.lastAnsweredRow != 0 ? someRows(sent, {outcome.lastAnsweredRow}, language)
                                                             : QStringLiteral("-");
        return {language.GetResText(kTextStoppedAnswering).arg(lastRow).arg(outcome.written).arg(outcome.total),
                QStringLiteral("charger-silent"), FailureClass::Unit};
    }
    if (outcome.lineLost) {
        return {outcome.startAcknowledged ? language.GetResText(5230).arg(outcome.written).arg(outcome.total) : language.GetResText(5245),
                QStringLiteral("line-lost"), FailureClass::Station};
    }
    if (!outcome.startAcknowledged)
        return {language.GetResText(5238), QStringLiteral("start-refused")};
    if (!outcome.leftOut.isEmpty()) {
        return {language.GetResText(5233).arg(outcome.leftOut.size()).arg(someRows(sent, outcome.leftOut, language)),
                QStringLiteral("row-refused")};
    }
    if (!outcome.endAcknowledged)
        return {language.GetResText(5234), QStringLiteral("end-unconfirmed")};
    QList<int> rows = outcome.differing;
    rows += outcome.notReadBack;
    return {language.GetResText(5235).arg(outcome.differing.size()).arg(outcome.notReadBack.size()).arg(someRows(sent, rows, language)),
            QStringLiteral("read-back-different")};
}

} // namespace

PortWorker::PortWorker(QString port, StationSetup setup, std::shared_ptr<const LockedProfile> profile,
                       QByteArray loginWord, ResultsStore *store, ChannelFactory channelFactory)
    : m_port(std::move(port)), m_setup(std::move(setup)), m_profile(std::move(profile)),
      m_loginWord(std::move(loginWord)), m_store(store), m_channelFactory(std::move(channelFactory)),
      m_language(m_setup.languageOffset), m_english(Language::kEnglish)
{
    qRegisterMetaType<kw::PortEvent>();
}

PortWorker::~PortWorker()
{
    WipeSecret(m_loginWord);
}

void PortWorker::requestStop()
{
    m_stop = true;
    QMetaObject::invokeMethod(this, [this] { wakeIdle(); }, Qt::QueuedConnection);
}

void PortWorker::requestAbort()
{
    m_stop = true;
    m_abort = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_job)
                m_job->cancel();
            wakeIdle();
        },
        Qt::QueuedConnection);
}

void PortWorker::wakeIdle()
{
    if (m_idle)
        m_idle->ring();
}

Task<void> PortWorker::idle(int ms)
{
    if (ms <= 0 || m_stop || !m_idle)
        co_return;
    co_await m_idle->wait(ms);
}

void PortWorker::report(PortState state, int percent, const QString &text)
{
    // One event per change: a port that waits for an hour says so once.
    if (state == m_lastState && percent == m_lastPercent && text == m_lastText)
        return;
    m_lastState = state;
    m_lastPercent = percent;
    m_lastText = text;
    PortEvent e;
    e.port = m_port;
    e.state = state;
    e.percent = percent;
    e.serial = m_serial;
    e.text = text;
    emit portEvent(e);
}

QString PortWorker::unitSerial() const
{
    if (!m_link->identityRowReceived(kParSerialLsb) || !m_link->identityRowReceived(kParSerialMsb))
        return {};
    const int high = m_capsule.GetDataFromCapsule(HiByte(kParSerialMsb), LoByte(kParSerialMsb));
    const QString serial = GetSerialNumberText(m_capsule);
    return high == 0 ? serial : serial + QStringLiteral("-hi%1").arg(high);
}

QString PortWorker::unitKey() const
{
    if (unitSerial().isEmpty() || !m_link->identityRowReceived(kParTypeLastDigit))
        return {};
    return ChargerFileName(m_capsule);
}

Task<bool> PortWorker::probe()
{
    // The charger's identity rows land in a fresh copy of the profile: nothing of the unit before stays.
    m_capsule = m_profile->capsule;
    m_messages->clear();
    m_link->setWakeFirst(m_wakeFirst);
    // A charger that sleeps misses a login without the wake-up texts: every other probe sends them.
    m_wakeFirst = !m_wakeFirst;
    const bool connected = co_await m_link->connectCommand();
    if (connected)
        co_return true;
    m_link->exitCommand();
    co_return false;
}

Task<void> PortWorker::endSession()
{
    co_await m_link->disconnectCommand();
    m_link->exitCommand();
}

ResultRecord PortWorker::unitRecord() const
{
    ResultRecord record;
    record.station = m_setup.station;
    // The device the port opens: "ttyUSB0" is /dev/ttyUSB0, and the record says so.
    record.port = SerialDeviceLocation(m_port);
    record.operatorName = m_setup.operatorName;
    record.profileName = m_profile->name;
    record.profileSha256 = m_profile->sha256;
    record.toolVersion = m_setup.toolVersion;
    record.start = QDateTime::currentDateTimeUtc();
    record.unitSerial = unitSerial();
    if (m_link->identityRowReceived(kParTypeLastDigit))
        record.chargerType = RecordedDeviceTypeText(m_capsule);
    if (m_link->identityRowReceived(kParFirmwareVersion))
        record.firmware = GetFirmwareVersionText(m_capsule, QLocale::c());
    record.failedStep = QStringLiteral("identity"); // the step reached, while the attempt is open
    return record;
}

void PortWorker::noteAttempt(const ResultRecord &record)
{
    // The open attempt follows the unit, so that a station killed now leaves its step and backup.
    if (m_store && !m_attemptFailed)
        m_attemptFailed = bool(m_store->beginAttempt(record));
}

Task<void> PortWorker::programUnit(ResultRecord &record)
{
    m_reason.clear();
    QElapsedTimer took;
    took.start();
    QList<int> missing;
    for (int id = kParTypeLastDigit; id <= kParFirmwareVersion; ++id) {
        if (!m_link->identityRowReceived(id))
            missing << id;
    }
    const FilesInUse inUse{{m_profile->path, m_port}, {}};
    if (!missing.isEmpty()) {
        // Its backup, its sheet and its record would name another unit, or none.
        record.result = UnitResult::Fail;
        record.errorText = m_english.GetResText(5232).arg(someRows(m_capsule, missing, m_english));
        m_reason = m_language.GetResText(5232).arg(someRows(m_capsule, missing, m_language));
        record.errorCode = QStringLiteral("identity-incomplete");
        record.failureClass = FailureClass::Unit;
        record.stepTimes << StepTime{record.failedStep, took.elapsed()};
    } else {
        co_await runSendJob(record, inUse);
    }
    if (record.result == UnitResult::Pass && !m_setup.sheetsFolder.isEmpty())
        writeSheet(record, inUse);
    if (record.result == UnitResult::Pass)
        record.failedStep.clear();
    co_await endSession();
    record.end = QDateTime::currentDateTimeUtc();
    record.durationMs = took.elapsed();
}

Task<void> PortWorker::runSendJob(ResultRecord &record, const FilesInUse &inUse)
{
    QElapsedTimer stepTook;
    stepTook.start();
    auto endStep = [&record, &stepTook] { record.stepTimes << StepTime{record.failedStep, stepTook.restart()}; };
    report(PortState::Connecting);
    SendJobOptions options;
    options.backup = !m_setup.backupFolder.isEmpty();
    options.dataFolder = m_setup.backupFolder;
    options.readBack = true;
    options.filesInUse = inUse;
    SendJob job(*m_link, std::move(options));
    connect(&job, &SendJob::progressed, this, [&](const JobProgress &progress) {
        if (stepKey(progress.step) != record.failedStep) {
            endStep();
            record.failedStep = stepKey(progress.step);
            noteAttempt(record);
        }
        report(stateOf(progress.step), progress.total > 0 ? progress.done * 100 / progress.total : 0);
    });
    connect(&job, &SendJob::backupKept, this, [&](const QString &path) {
        record.backupPath = path;
        noteAttempt(record);
    });
    m_job = &job;
    SendOutcome outcome;
    if (!m_abort)
        outcome = co_await job.run(m_profile->capsule);
    m_job = nullptr;
    endStep();
    if (outcome.backedUp())
        record.backupPath = outcome.backup.path;
    record.rowsRepaired = rowNames(m_profile->capsule, outcome.repaired, m_english);
    record.mixedProfile = outcome.mayHoldMixedProfile;
    if (m_abort && !outcome.succeeded()) {
        record.result = UnitResult::Aborted;
        record.failedStep = stepKey(outcome.endedAt);
        record.errorText = m_english.GetResText(kTextOperatorStop);
        m_reason = m_language.GetResText(kTextOperatorStop);
        record.errorCode = QStringLiteral("operator-stop");
    } else if (!outcome.succeeded()) {
        const Failure failure = failureOf(outcome, m_profile->capsule, m_english);
        m_reason = failureOf(outcome, m_profile->capsule, m_language).text;
        record.result = UnitResult::Fail;
        record.failedStep = stepKey(outcome.endedAt);
        record.errorText = failure.text;
        record.errorCode = failure.code;
        record.failureClass = failure.failureClass;
    } else {
        record.result = UnitResult::Pass;
    }
}

void PortWorker::writeSheet(ResultRecord &record, const FilesInUse &inUse)
{
    QElapsedTimer took;
    took.start();
    report(PortState::WritingSheet);
    record.failedStep = QStringLiteral("sheet");
    noteAttempt(record);
    // The profile's rows were read back as sent: the sheet prints them and the charger's identity.
    const SheetContent sheet{m_capsule, m_profile->comment, m_profile->name,
                             QLocale(m_setup.languageOffset == Language::kGerman ? QLocale::German : QLocale::English)};
    // One sheet per record: the same unit programmed again gets a sheet of its own.
    const QString name = QFileInfo(SheetPdfFileName(m_capsule)).completeBaseName() + QLatin1Char('-')
                         + record.start.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")) + QStringLiteral(".pdf");
    const QString path = QDir(m_setup.sheetsFolder).filePath(name);
    const QString problem = WriteSheetPdf(sheet, path, nullptr, inUse, m_setup.languageOffset);
    record.stepTimes << StepTime{record.failedStep, took.elapsed()};
    if (problem.isEmpty()) {
        record.sheetPath = path;
        return;
    }
    record.result = UnitResult::Fail;
    record.errorText = m_english.GetResText(kTextSheetFailed).arg(problem);
    m_reason = m_language.GetResText(kTextSheetFailed).arg(problem);
    record.errorCode = QStringLiteral("sheet-failed");
    record.failureClass = FailureClass::Station;
}

void PortWorker::notRecorded(const QString &reason, const std::optional<ResultRecord> &record)
{
    PortEvent e;
    e.port = m_port;
    e.state = PortState::NotRecorded;
    e.serial = m_serial;
    e.text = m_language.GetResText(kTextNotRecorded).arg(reason);
    e.record = record;
    m_lastState = e.state;
    m_lastPercent = -1;
    m_lastText = e.text;
    emit portEvent(e);
    // No record, no unit: this port takes none, and the station stops the others.
    m_stop = true;
}

void PortWorker::run()
{
    m_channel = m_channelFactory ? m_channelFactory(m_port) : std::make_unique<QtSerialChannel>(m_port);
    if (auto *serial = qobject_cast<QtSerialChannel *>(m_channel.get()))
        serial->setDetailLanguage(m_setup.languageOffset);
    m_messages = std::make_unique<StationMessages>(m_setup.languageOffset);
    m_view = std::make_unique<StationLinkView>();
    m_link = std::make_unique<ChargerLink>(m_capsule, *m_channel, *m_messages, *m_view);
    m_link->setLanguage(m_language);
    m_link->setTiming(m_setup.timing);
    m_link->setResync(m_setup.resync);
    m_link->setLogins(1);
    m_link->setLoginWord(m_loginWord);
    // A row that failed every round fails the unit: the station never leaves a row out.
    m_link->setRowFailurePolicy([](const RowFailure &) { return RowFailureChoice::Stop; });
    m_idle = std::make_unique<Alarm>();
    // The port's task ends inside a signal of its link or its alarm: they go once that signal is over.
    StartTask(runPort(), [this] { QMetaObject::invokeMethod(this, &PortWorker::finishRun, Qt::QueuedConnection); });
}

void PortWorker::finishRun()
{
    m_link->forgetLoginWord();
    m_link->exitCommand();
    m_link.reset();
    m_view.reset();
    m_messages.reset();
    m_channel.reset();
    m_idle.reset();
    report(PortState::Stopped);
    emit finished();
}

Task<void> PortWorker::runPort()
{
    DeviceLock lock;
    m_lastUnit.clear();
    m_awaitingRemoval = false;
    while (!m_stop) {
        if (!lock.held() && !m_channel->lockPath().isEmpty()) {
            const SerialChannel::Result locked = lock.acquire(m_channel->lockPath(), m_setup.languageOffset);
            if (locked.errorCode != 0) {
                report(PortState::PortUnavailable, -1,
                       ComposeMessage(locked.errorCode, QString(), m_setup.languageOffset).text.replace(QLatin1Char('\n'), QLatin1Char(' '))
                           + QStringLiteral(" (") + locked.detail + QLatin1Char(')'));
                co_await idle(m_setup.unavailableRetryMs);
                continue;
            }
        }
        const bool goOn = co_await turn(lock);
        if (!goOn)
            break;
    }
}

Task<bool> PortWorker::turn(DeviceLock &lock)
{
    QElapsedTimer probing;
    probing.start();
    const bool answered = co_await probe();
    if (!answered) {
        if (m_messages->lastCode != 0 && m_messages->lastCode != kMsgConnectFailed) {
            // The port did not open or failed: said once, tried again later.
            report(PortState::PortUnavailable, -1, m_messages->lastText);
            lock.release();
            co_await idle(m_setup.unavailableRetryMs);
            co_return true;
        }
        // No answer: the unit before has been taken away, if there was one.
        m_awaitingRemoval = false;
        m_lastUnit.clear();
        m_serial.clear();
        report(PortState::Waiting);
        co_await idle(m_setup.probeIntervalMs - int(probing.elapsed()));
        co_return true;
    }
    const QString unit = unitKey();
    if (m_awaitingRemoval && !m_setup.again && (unit.isEmpty() || unit == m_lastUnit)) {
        // The same unit (or one that does not say which it is): it is not programmed twice in a row.
        report(PortState::Remove, -1, m_language.GetResText(5244).arg(m_serial));
        co_await endSession();
        co_await idle(m_setup.probeIntervalMs - int(probing.elapsed()));
        co_return true;
    }
    if (m_stop) {
        co_await endSession();
        co_return false;
    }
    ResultRecord record = unitRecord();
    m_serial = record.unitSerial;
    m_attemptFailed = false;
    if (m_store) {
        // A unit that could not be recorded is not started.
        if (const ResultsError error = m_store->beginAttempt(record)) {
            co_await endSession();
            notRecorded(ResultsErrorText(error, m_language), std::nullopt);
            co_return false;
        }
    }
    co_await programUnit(record);
    if (!finishUnit(record))
        co_return false;
    m_lastUnit = unit;
    m_awaitingRemoval = true;
    co_return !m_setup.once;
}

bool PortWorker::finishUnit(ResultRecord &record)
{
    if (m_store) {
        if (const ResultsError error = m_store->keep(record)) {
            notRecorded(ResultsErrorText(error, m_language), record);
            return false;
        }
    }
    PortEvent done;
    done.port = m_port;
    done.state = record.result == UnitResult::Pass  ? PortState::Passed
                 : record.result == UnitResult::Fail ? PortState::Failed
                                                     : PortState::Aborted;
    done.serial = record.unitSerial;
    done.record = record;
    // The record's words are English (a shared database holds one language); the port's in its own.
    done.text = m_reason;
    m_lastState = done.state;
    m_lastPercent = -1;
    m_lastText.clear();
    emit portEvent(done);
    return true;
}

} // namespace kw
