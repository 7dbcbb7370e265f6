#include "charger_commands.h"

#include "capsule.h"
#include "sheet_pdf.h"
#include "charger_link.h"
#include "command_task.h"
#include "connection_texts.h"
#include "console_messages.h"
#include "device_lock.h"
#include "file_arguments.h"
#include "identity_texts.h"
#include "login_word.h"
#include "port_setting.h"
#include "profile_comparison.h"
#include "profile_backup.h"
#include "property_labels.h"
#include "receive_job.h"
#include "send_job.h"
#include "profile_file.h"
#include "profile_input.h"
#include "property_values.h"
#include "qt_serial_channel.h"
#include "settings_problem.h"
#include "string_table.h"
#include "value_helpers.h"
#include "whole_file_write.h"
#include "runtime_errors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace kw {

namespace {

/// "The charger confirmed the end of the transfer, but the read-back was cut off: ... not proven."
constexpr int kTextEndConfirmedNotProven = 4616;

enum ExitCode { kExitOk = 0, kExitFailed = 1 };

/// Rows named in one message; the rest are counted.
constexpr int kRowsListed = 12;

/// Progress on stderr when it is a terminal (and not quiet); nothing otherwise.
class ConsoleLinkView : public LinkView
{
public:
    ConsoleLinkView(QTextStream &err, bool quiet) : m_err(err)
    {
#ifdef Q_OS_UNIX
        m_terminal = !quiet && isatty(STDERR_FILENO);
#else
        Q_UNUSED(quiet);
#endif
    }
    void setConnectedState(bool) override {}
    void setChargerType(const QString &) override {}
    void transferProgress(int value)
    {
        if (!m_terminal || m_maximum == 0)
            return;
        const int width = 30;
        const int filled = value * width / m_maximum;
        m_err << '\r' << m_label << " [" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' '))
              << "] " << value * 100 / m_maximum << "%";
        m_err.flush();
        m_lineOpen = true;
    }
    /// A job's one bar over all its steps, named by the running step.
    void showJobProgress(const QString &step, int done, int total)
    {
        m_label = QStringLiteral("Charger job: ") + step;
        m_maximum = total;
        transferProgress(done);
    }
    /// "Connecting to DEVICE…" until the login is answered or given up (a silent port takes seconds).
    void showConnecting(const QString &device)
    {
        if (!m_terminal)
            return;
        m_err << '\r' << "Connecting to " << device << "...";
        m_err.flush();
        m_lineOpen = true;
    }
    /// A message after the bar starts on a line of its own.
    void endLine()
    {
        if (m_lineOpen)
            m_err << Qt::endl;
        m_lineOpen = false;
    }

private:
    QTextStream &m_err;
    bool m_terminal = false;
    bool m_lineOpen = false;
    QString m_label;
    int m_maximum = 0;
};

/// Copies bytes [from, to) of text into a fresh array that shares nothing with text.
QByteArray deepCopy(const QByteArray &text, qsizetype from, qsizetype to)
{
    return to > from ? QByteArray(text.constData() + from, to - from) : QByteArray();
}

/// Asks on the terminal with echo off; only when stdin is a terminal.
class TerminalPrompt : public LoginWordPrompt
{
public:
    explicit TerminalPrompt(QTextStream &err) : m_err(err) {}
    std::optional<QByteArray> ask(bool &remember) override
    {
#ifdef Q_OS_UNIX
        if (!isatty(STDIN_FILENO))
            return std::nullopt;
        m_err << "Login word of the charger: ";
        m_err.flush();
        termios saved{};
        tcgetattr(STDIN_FILENO, &saved);
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
        std::string line;
        std::getline(std::cin, line);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        m_err << Qt::endl;
        // One copy for the caller, made without any shared or temporary array; the line is wiped.
        QByteArray raw = QByteArray::fromRawData(line.data(), qsizetype(line.size()));
        qsizetype from = 0;
        qsizetype to = raw.size();
        while (from < to && std::isspace(static_cast<unsigned char>(raw[from])))
            ++from;
        while (to > from && std::isspace(static_cast<unsigned char>(raw[to - 1])))
            --to;
        QByteArray word = deepCopy(raw, from, to);
        raw = QByteArray();
        WipeSecret(line.data(), line.size());

        const bool canRemember = remember;
        remember = false;
        if (canRemember) {
            m_err << "Remember it in the secret store? [y/N] ";
            m_err.flush();
            std::string answer;
            std::getline(std::cin, answer);
            remember = answer == "y" || answer == "Y";
        }
        return word;
#else
        Q_UNUSED(remember);
        return std::nullopt;
#endif
    }

private:
    QTextStream &m_err;
};

/// The secret store, except that a word to keep is kept only once a login has worked with it: a
/// mistyped word must not replace a good one.
class StoreAfterLogin : public SecretStore
{
public:
    explicit StoreAfterLogin(SecretStore &store) : m_store(store) {}
    Lookup read(const QString &key) override { return m_store.read(key); }
    QString write(const QString &key, const QByteArray &secret) override
    {
        m_key = key;
        m_secret = QByteArray(secret.constData(), secret.size());
        return {};
    }
    QString remove(const QString &key) override { return m_store.remove(key); }

    /// Writes the word held back; an empty text, or why the store refused.
    QString commit()
    {
        if (m_key.isEmpty())
            return {};
        QString refused = m_store.write(m_key, m_secret);
        discard();
        return refused;
    }
    void discard()
    {
        WipeSecret(m_secret);
        m_key.clear();
    }
    ~StoreAfterLogin() override { discard(); }

private:
    SecretStore &m_store;
    QString m_key;
    QByteArray m_secret;
};

/// Keeps the process out of core dumps and debuggers of the same user while it runs: it holds the
/// login word, and copies of it may linger in freed memory (the serial port's write buffer) after
/// the word itself has been wiped.
class NotDumpable
{
public:
    NotDumpable()
    {
#ifdef Q_OS_LINUX
        m_was = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    }
    ~NotDumpable()
    {
#ifdef Q_OS_LINUX
        if (m_was > 0)
            prctl(PR_SET_DUMPABLE, m_was, 0, 0, 0);
#endif
    }
    NotDumpable(const NotDumpable &) = delete;
    NotDumpable &operator=(const NotDumpable &) = delete;

private:
    int m_was = 0;
};

QString sectionOf(int id)
{
    return id < SectionBaseId(1) ? QStringLiteral("-") : QString::number((id - SectionBaseId(1)) / 50 + 1);
}

/// "1 property", "5 properties".
QString properties(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 property") : QStringLiteral("%1 properties").arg(n);
}

/// "key (section n)" for a section row, the key alone otherwise.
QString rowLabel(const Capsule &capsule, int id)
{
    const QString key = capsule.GetTextOfProperty(HiByte(id), LoByte(id));
    return id < SectionBaseId(1) ? key : QStringLiteral("%1 (section %2)").arg(key, sectionOf(id));
}

QString listRows(const Capsule &capsule, const QList<int> &ids)
{
    QStringList names;
    for (qsizetype i = 0; i < ids.size() && i < kRowsListed; ++i)
        names << rowLabel(capsule, ids[i]);
    if (ids.size() > kRowsListed)
        names << QStringLiteral("(+%1 more)").arg(ids.size() - kRowsListed);
    return names.join(QStringLiteral(", "));
}

/// info: the four identity texts, each only from rows that came from this charger.
bool printIdentity(const Capsule &capsule, const ChargerLink &link, QTextStream &out, QTextStream &err)
{
    const Language english(Language::kEnglish);
    auto from = [&](std::initializer_list<int> ids, const QString &text) {
        for (int id : ids) {
            if (!link.identityRowReceived(id))
                return QStringLiteral("not received");
        }
        return text;
    };
    out << english.GetResText(2101) << ": " << from({kParTypeLastDigit}, GetDeviceTypeText(capsule)) << '\n'
        << english.GetResText(2102) << ": " << from({kParSerialLsb}, GetSerialNumberText(capsule)) << '\n'
        << english.GetResText(2103) << ": "
        << from({kParProductionDate, kParProductionYear}, GetProductionDateText(capsule)) << '\n'
        << english.GetResText(2104) << ": " << from({kParFirmwareVersion}, GetFirmwareVersionText(capsule, QLocale::c()))
        << '\n';
    out.flush();
    QList<int> missing;
    for (int id = kParTypeLastDigit; id <= kParFirmwareVersion; ++id) {
        if (!link.identityRowReceived(id))
            missing << id;
    }
    if (missing.isEmpty())
        return true;
    err << "kennwerk-cli: the charger did not send these identity rows: " << listRows(capsule, missing) << Qt::endl;
    return false;
}

/// verify: compares only what arrived, and lists what did not apart from the differences.
bool printDifferences(const ReceiveOutcome &charger, const Capsule &file, bool json, QTextStream &out)
{
    const ProfileComparison comparison =
        CompareWithCharger(file, charger.profile, charger.received, Language(Language::kEnglish));
    if (json)
        out << QString::fromUtf8(ComparisonJson(comparison));
    else
        out << ComparisonText(comparison, QStringLiteral("file"), QStringLiteral("charger"));
    return comparison.same();
}

/// The files the command reads, the serial device among them: no file it writes may be one of them.
QStringList filesRead(const ChargerCommand &command, const QString &device)
{
    QStringList read{command.loginWordFile, device};
    if (command.command != CliCommand::Receive)
        read << command.file;
    read.removeAll(QString());
    return read;
}

/// The file to send, compare or print from, read whole into fileProfile before anything talks to the charger.
bool readInputFile(const ChargerCommand &command, Capsule &fileProfile, QString &comment, QTextStream &err)
{
    const QString notDone = command.command == CliCommand::Send    ? QStringLiteral("nothing sent")
                            : command.command == CliCommand::Sheet ? QStringLiteral("nothing written")
                                                                   : QStringLiteral("nothing compared");
    ProfileReadReport report;
    if (!ReadProfileInput(command.file, ProfileInputNeed::WholeProfile, fileProfile, comment, report, err, notDone))
        return false;
    // A send starts from the built-in defaults: a file that leaves rows to them would program the defaults.
    if (command.command == CliCommand::Send
        && !CheckProfileCoverage(command.file, report, command.allowPartial, err, QStringLiteral("Nothing sent")))
        return false;
    // Values that may sit in another section than the file meant are sent as they were read; said first.
    if (!command.quiet)
        PrintProfileReadNotes(command.file, report, err);
    return true;
}

/// The files the command will write, checked before anything talks to the charger: each can be written,
/// and none is an input or another of its outputs.
bool checkOutputFiles(const ChargerCommand &command, const QStringList &read, QTextStream &err)
{
    if (command.command == CliCommand::Receive) {
        if (const QString problem = OutputFileProblem(command.file, {read, {}}); !problem.isEmpty()) {
            err << "kennwerk-cli: nothing received: " << problem << Qt::endl;
            return false;
        }
    }
    if (command.command != CliCommand::Sheet)
        return true;
    // A folder takes the sheet under the charger's name, known once the charger has said who it is.
    const QString pdf = QFileInfo(command.output).isDir() ? QString() : command.output;
    for (const auto &[output, other] : {std::pair{pdf, command.layout}, std::pair{command.layout, pdf}}) {
        if (output.isEmpty())
            continue;
        if (const QString problem = OutputFileProblem(output, {read, {other}}); !problem.isEmpty()) {
            err << "kennwerk-cli: no sheet written: " << problem << Qt::endl;
            return false;
        }
    }
    return true;
}

/// Everything that can be checked without the charger, checked before anything talks to it: the file
/// to send or compare is read whole (into fileProfile), the files to write can be written.
bool checkFiles(const ChargerCommand &command, const QString &device, Capsule &fileProfile, QString &comment,
                QTextStream &err)
{
    const CliCommand id = command.command;
    if (id == CliCommand::Send || id == CliCommand::Sheet || id == CliCommand::Verify) {
        if (!readInputFile(command, fileProfile, comment, err))
            return false;
    }
    return checkOutputFiles(command, filesRead(command, device), err);
}

/// Logs in with the word from the file, the secret store or the terminal; the word is wiped either way.
Task<bool> connectCharger(const ChargerCommand &command, ChargerLink &link, const ConsoleMessages &messages,
                          ConsoleLinkView &view, const QString &device, QTextStream &err)
{
    KeychainSecretStore keychain;
    StoreAfterLogin store(keychain);
    TerminalPrompt prompt(err);
    LoginWordOutcome login = ObtainLoginWord(command.loginWordFile, &store, &prompt);
    if (!command.quiet || !login.word) {
        for (const QString &warning : login.warnings)
            err << "kennwerk-cli: " << warning << Qt::endl;
    }
    if (!login.word) {
        err << "kennwerk-cli: no login word: "
            << (login.error.isEmpty() ? QStringLiteral("give one with --login-word-file FILE") : login.error) << Qt::endl;
        co_return false;
    }
    link.setLoginWord(*login.word);
    view.showConnecting(device);
    const bool connected = co_await link.connectCommand();
    view.endLine();
    if (connected) {
        if (const QString refused = store.commit(); !refused.isEmpty() && !command.quiet)
            err << "kennwerk-cli: The login word could not be kept in the secret store: " << refused << "." << Qt::endl;
    }
    store.discard();
    // The login text has gone out (or never will): no copy of the word is needed any more.
    link.forgetLoginWord();
    WipeSecret(*login.word);
    if (!connected) {
        link.exitCommand();
        if (messages.countOf(kMsgConnectFailed) > 0) {
            err << "kennwerk-cli: no answer from the charger on " << device << " after " << command.connectTries
                << (command.connectTries == 1 ? " try" : " tries")
                << ". The usual causes: no charger on this port, the charger is switched off, the login word is "
                   "wrong (the charger answers none of them), or a line so noisy that no login got through whole."
                << Qt::endl;
        }
    }
    co_return connected;
}

/// Receives into capsule and writes the file, only when every row came from the charger: a half-read
/// profile padded with defaults would look like the charger's.
bool receiveIntoFile(const ChargerCommand &command, const QString &device, const ReceiveOutcome &received,
                     ConsoleMessages &messages, QTextStream &err)
{
    if (!received.missing.isEmpty()) {
        err << "kennwerk-cli: '" << command.file << "' was not written (any file there is left as it was): "
            << properties(received.missing.size()) << " not received: " << listRows(received.profile, received.missing)
            << Qt::endl;
        return false;
    }
    return SaveProfileFile(received.profile, QString(), command.file, messages, {filesRead(command, device), {}});
}

/// The sheet of the file's profile with the identity the charger gave just now, as a PDF and, when
/// asked, its layout as JSON. Nothing is written for a charger whose identity did not come whole: its
/// rows would be placeholders printed as the charger's (or name the file of another charger).
bool writeSheet(const ChargerCommand &command, const QString &device, const Capsule &capsule, const QString &comment,
                const ChargerLink &link, QTextStream &out, QTextStream &err)
{
    const bool intoFolder = QFileInfo(command.output).isDir();
    QStringList missing;
    for (int id : {kParTypeLastDigit, kParSerialMsb, kParSerialLsb, kParProductionDate, kParProductionYear,
                   kParFirmwareVersion}) {
        // The high word is not printed; it only names the sheet in a folder.
        if (!link.identityRowReceived(id) && (id != kParSerialMsb || intoFolder))
            missing << capsule.GetTextOfProperty(HiByte(id), LoByte(id));
    }
    if (!missing.isEmpty()) {
        err << "kennwerk-cli: no sheet written: the charger did not send " << missing.join(QStringLiteral(", "))
            << Qt::endl;
        return false;
    }
    QByteArray layout;
    const SheetContent sheet{capsule, comment, FileNameOfPath(command.file), QLocale()};
    const QString pdf = intoFolder ? QDir(command.output).filePath(SheetPdfFileName(capsule)) : command.output;
    const QByteArray pdfData = SheetPdfBytes(sheet, command.layout.isEmpty() ? nullptr : &layout);
    if (pdfData.isEmpty()) {
        err << "kennwerk-cli: '" << pdf << "' was not written: " << Language().GetResText(kTextSheetNotDrawn) << Qt::endl;
        return false;
    }
    QList<FileToWrite> files{{pdf, pdfData}};
    if (!command.layout.isEmpty())
        files.prepend({command.layout, layout});
    // Both or neither: a layout that cannot be written leaves the PDF as it was, and the other way round.
    if (const FilesWriteResult written = WriteWholeFiles(files, {filesRead(command, device), {}}); !written.ok()) {
        err << "kennwerk-cli: '" << files[written.failedFile].path << "' was not written"
            << (files.size() > 1 ? " (nor any other file)" : "") << ": "
            << FileWriteProblemText(written.result, Language::kEnglish) << Qt::endl;
        return false;
    }
    out << pdf << '\n';
    return true;
}

/// Why the backup before a send failed, for the terminal.
QString backupProblemText(const BackupOutcome &backup, const Capsule &charger)
{
    switch (backup.problem) {
    case BackupProblem::None:
        break;
    case BackupProblem::NoIdentity:
        return QStringLiteral("the charger did not send its type and serial number (%1), which name the backup's folder")
            .arg(listRows(charger, backup.missingRows));
    case BackupProblem::Incomplete:
        return QStringLiteral("%1 of the charger's profile not received: %2")
            .arg(properties(backup.missingRows.size()), listRows(charger, backup.missingRows));
    case BackupProblem::FolderNotMade:
        return QStringLiteral("the folder '%1' could not be made (%2)").arg(QFileInfo(backup.path).path(), SystemErrorText(backup.folderError, Language::kEnglish));
    case BackupProblem::NotWritten:
        return QStringLiteral("'%1' could not be written").arg(backup.path);
    }
    return {};
}

/// text as one word for a POSIX shell: in single quotes, a single quote written as '\''.
QString shellQuoted(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString stepName(JobStep step)
{
    switch (step) {
    case JobStep::Backup:
        return QStringLiteral("backing up");
    case JobStep::ReadBack:
        return QStringLiteral("reading back");
    case JobStep::Receive:
        return QStringLiteral("receiving");
    case JobStep::Repair:
        return QStringLiteral("repairing");
    case JobStep::Check:
    case JobStep::Send:
    case JobStep::Done:
        break;
    }
    return QStringLiteral("sending");
}

/// The read-back's findings, row by row: every property that differs or did not come back.
void printReadBack(const Capsule &sent, const SendOutcome &outcome, QTextStream &out, QTextStream &err)
{
    if (outcome.readBackMatches()) {
        out << "The charger holds the sent profile.\n";
        return;
    }
    err << "kennwerk-cli: the charger does not hold the sent profile";
    if (outcome.lineLost)
        err << " (the line was lost while reading it back)";
    err << ":\n";
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (sent.GetNextPar(hi, lo, hi, lo)) {
        const int id = MakeParID(hi, lo);
        if (outcome.differing.contains(id))
            err << "  " << rowLabel(sent, id) << ": sent " << ShownNumber(PropertyShown(sent, id)) << ", charger "
                << ShownNumber(PropertyShown(outcome.readBackProfile, id)) << '\n';
        else if (outcome.notReadBack.contains(id))
            err << "  " << rowLabel(sent, id) << ": sent " << ShownNumber(PropertyShown(sent, id)) << ", not read back\n";
    }
    if (!outcome.differing.isEmpty())
        err << "  " << properties(outcome.differing.size()) << (outcome.differing.size() == 1 ? " differs" : " differ")
            << '\n';
    if (!outcome.notReadBack.isEmpty())
        err << "  " << properties(outcome.notReadBack.size()) << " could not be read back\n";
    err.flush();
}

/// What a send job did, for the terminal: the same facts as the window's report.
void printSendOutcome(const SendOutcome &outcome, const Capsule &sent, const QString &device, ConsoleMessages &messages,
                      bool quiet, QTextStream &out, QTextStream &err)
{
    // Rows that got through only in a later round, or after a send again: noise on the line.
    if (!outcome.repaired.isEmpty() && !quiet)
        err << "kennwerk-cli: note: repaired (sent again until the charger held them): " << listRows(sent, outcome.repaired)
            << Qt::endl;
    if (outcome.backedUp()) {
        out << "Backup of the charger's profile: " << outcome.backup.path << '\n';
        out.flush();
    }
    if (outcome.endedAt == JobStep::Backup && !outcome.lineLost && !outcome.cancelled) {
        if (outcome.backupError.code != 0)
            messages.ShowMessageByCode(outcome.backupError.code, outcome.backupError.text, outcome.backupError.detail);
        err << "kennwerk-cli: nothing sent, the charger's profile was not backed up: "
            << backupProblemText(outcome.backup, sent) << Qt::endl;
        return;
    }
    const bool stopped = outcome.lineLost || outcome.cancelled;
    if (stopped && outcome.endedAt != JobStep::Check) {
        const QString lastRow = outcome.lastAnsweredRow != 0 ? rowLabel(sent, outcome.lastAnsweredRow) : QString();
        const QString what = outcome.chargerSilent
                                 ? StoppedAnsweringText(stepName(outcome.endedAt), device, lastRow, Language::kEnglish).chopped(1)
                                 : stepName(outcome.endedAt) + QStringLiteral(" stopped")
                                       + (outcome.lineLost ? QStringLiteral(": the line to the charger was lost") : QString());
        err << "kennwerk-cli: " << what << "; "
            << (outcome.startAcknowledged
                    ? QStringLiteral("%1 of %2 values were written").arg(outcome.written).arg(outcome.total)
                    : QStringLiteral("nothing was sent"))
            << (outcome.endUnconfirmed() ? QStringLiteral(", but the charger did not confirm the end of the transfer")
                    : QString())
            << Qt::endl;
        if (outcome.endedAt == JobStep::ReadBack && outcome.endAcknowledged)
            err << "kennwerk-cli: " << Language(Language::kEnglish).GetResText(kTextEndConfirmedNotProven) << Qt::endl;
    } else if (!outcome.startAcknowledged && !stopped) {
        messages.ShowMessageByCode(kMsgSendNeedsRestart, QString());
    } else if (!stopped) {
        if (!outcome.leftOut.isEmpty())
            messages.ShowMessageByCode(kMsgRowsNotSent, listRows(sent, outcome.leftOut));
        if (!outcome.endAcknowledged)
            messages.ShowMessageByCode(kMsgRestartToActivate, QString());
        if (outcome.readBackRan)
            printReadBack(sent, outcome, out, err);
    }
    if (outcome.mayHoldMixedProfile) {
        err << "kennwerk-cli: the charger may now hold a mixed profile: some values of the sent profile, the rest of "
               "the one before"
            << Qt::endl;
        if (outcome.backedUp())
            err << "kennwerk-cli: to restore the profile from before the send: kennwerk-cli send "
                << shellQuoted(outcome.backup.path) << " --port " << shellQuoted(device) << Qt::endl;
    }
}

/// receive and verify: the charger's profile through the receive job, with its progress bar.
Task<ReceiveOutcome> receiveProfile(ChargerLink &link, ConsoleLinkView &view)
{
    ReceiveJob job(link);
    QObject::connect(&job, &ReceiveJob::progressed, &job, [&view](const JobProgress &progress) {
        view.showJobProgress(stepName(progress.step), progress.done, progress.total);
    });
    ReceiveOutcome outcome = co_await job.run(Capsule());
    view.endLine();
    co_return outcome;
}

/// send through the send job: the backup before it and the read-back after it when asked for.
/// Nothing is sent when the backup fails.
Task<bool> sendProfile(const ChargerCommand &command, const Capsule &capsule, ChargerLink &link, ConsoleLinkView &view,
                       ConsoleMessages &messages, const QString &device, QTextStream &out, QTextStream &err)
{
    SendJobOptions options;
    options.backup = !command.backupFolder.isEmpty();
    options.dataFolder = command.backupFolder;
    options.readBack = command.verify;
    options.filesInUse = {filesRead(command, device), {}};
    SendJob job(link, std::move(options));
    QObject::connect(&job, &SendJob::progressed, &job, [&view](const JobProgress &progress) {
        view.showJobProgress(stepName(progress.step), progress.done, progress.total);
    });
    const SendOutcome outcome = co_await job.run(capsule);
    view.endLine();
    printSendOutcome(outcome, capsule, device, messages, command.quiet, out, err);
    co_return outcome.succeeded();
}

/// The serial device stored by the window, else the default. Settings that cannot be read are said, also
/// with -q: the command then talks to a port the user may not have meant.
QString storedSerialDevice(QTextStream &err)
{
    const QSettings settings;
    const QString device = ReadSerialDevice(settings);
    if (const QString problem = SettingsFileProblem(settings, Language::kEnglish); !problem.isEmpty()) {
        err << "kennwerk-cli: warning: the settings file '" << ShownSettingsFileName(settings) << "' could not be read (" << problem
            << "); the serial device is " << device << " (give another with --port DEVICE)" << Qt::endl;
    }
    return device;
}

/// Logs out. A missing acknowledgement is no failure of the command.
Task<void> disconnectCharger(const ChargerCommand &command, ChargerLink &link, QTextStream &err)
{
    co_await link.disconnectCommand();
    if (!link.isOpen())
        co_return;
    // Five logouts went out: most likely the first was taken and only its answer was lost, after which
    // the charger has nothing more to say. Nothing of the command's result depends on it.
    if (!command.quiet) {
        err << "kennwerk-cli: warning: the charger did not acknowledge the logout; it may already have logged out "
               "(its acknowledgement lost on the line)"
            << Qt::endl;
    }
    link.exitCommand();
}

/// The command's work on the connected charger; true when it was done whole.
Task<bool> runConnected(const ChargerCommand &command, const Capsule &capsule, const Capsule &fileProfile,
                        ChargerLink &link, ConsoleLinkView &view, ConsoleMessages &messages, const QString &device,
                        QTextStream &out, QTextStream &err)
{
    switch (command.command) {
    case CliCommand::Info:
        co_return printIdentity(capsule, link, out, err);
    case CliCommand::Sheet:
        co_return true; // the identity came with the connect; the sheet is written once the charger is let go
    case CliCommand::Send:
        co_return co_await sendProfile(command, capsule, link, view, messages, device, out, err);
    case CliCommand::Receive: {
        const ReceiveOutcome received = co_await receiveProfile(link, view);
        co_return receiveIntoFile(command, device, received, messages, err);
    }
    case CliCommand::Verify: {
        const ReceiveOutcome charger = co_await receiveProfile(link, view);
        co_return printDifferences(charger, fileProfile, command.json, out) && charger.complete();
    }
    default:
        co_return false; // the command table hands only the charger commands to this one
    }
}

} // namespace

std::optional<QByteArray> ObtainStationLoginWord(const QString &loginWordFile, bool quiet, QTextStream &err)
{
    // Kept nowhere new: the station cannot tell a wrong word from a port without a charger.
    KeychainSecretStore keychain;
    StoreAfterLogin store(keychain);
    TerminalPrompt prompt(err);
    LoginWordOutcome login = ObtainLoginWord(loginWordFile, &store, &prompt);
    store.discard();
    if (!quiet || !login.word) {
        for (const QString &warning : login.warnings)
            err << "kennwerk-cli: " << warning << Qt::endl;
    }
    if (!login.word) {
        err << "kennwerk-cli: no login word: "
            << (login.error.isEmpty() ? QStringLiteral("give one with --login-word-file FILE") : login.error) << Qt::endl;
    }
    return login.word;
}

namespace {

/// The whole command on the charger, from the port's lock to the logout; its exit code.
Task<int> chargerCommand(const ChargerCommand &command, QTextStream &out, QTextStream &err)
{
    ConsoleLinkView view(err, command.quiet);
    ConsoleMessages messages(err);
    messages.setBeforePrint([&view] { view.endLine(); });
    const QString device = command.port ? *command.port : storedSerialDevice(err);
    Capsule fileProfile;
    QString fileComment;
    if (!checkFiles(command, device, fileProfile, fileComment, err))
        co_return kExitFailed;

    // Held until the command ends, across the reopenings of a wake-up, on whatever the path names.
    DeviceLock lock;
    if (const SerialChannel::Result locked = lock.acquire(device); locked.errorCode != 0) {
        messages.ShowMessageByCode(locked.errorCode, QString(), locked.detail);
        co_return kExitFailed;
    }
    const NotDumpable notDumpable;
    // The link makes every login of --connect-tries itself; the question after them is answered No.
    messages.setAnswers(kMsgConnectFailed, {kAnswerCancel});
    const bool send = command.command == CliCommand::Send;
    const bool sheet = command.command == CliCommand::Sheet;
    Capsule capsule = send || sheet ? fileProfile : Capsule();
    QtSerialChannel channel(device);
    ChargerLink link(capsule, channel, messages, view);
    // --on-row-failure: the row is named on the terminal, then left out (ignore) or the transfer stops (abort).
    link.setRowFailurePolicy([&messages, &command](const RowFailure &row) {
        messages.ShowMessageByCode(row.send ? kMsgPropertyNotSent : kMsgPropertyNotReceived, row.key);
        return command.ignoreRowFailures ? RowFailureChoice::LeaveOut : RowFailureChoice::Stop;
    });
    LinkTiming timing = link.timing();
    timing.replyTimeoutMs = command.replyTimeoutMs;
    link.setTiming(timing);
    link.setResync(command.resync);
    // A charger that sleeps misses the first gets, and noise can hit a login text: each further login
    // wakes it first.
    link.setLogins(command.connectTries);
    if (!command.quiet) {
        QObject::connect(&link, &ChargerLink::loginRepeated, &link, [&err, &view] {
            view.endLine();
            err << "kennwerk-cli: no answer to the login; waking the charger and trying again" << Qt::endl;
        });
    }
    const bool connected = co_await connectCharger(command, link, messages, view, device, err);
    if (!connected)
        co_return kExitFailed;

    const int messagesBefore = messages.count();
    bool complete = co_await runConnected(command, capsule, fileProfile, link, view, messages, device, out, err);
    out.flush();
    complete = complete && messages.count() == messagesBefore && link.isOpen();
    co_await disconnectCharger(command, link, err);
    if (sheet && complete)
        complete = writeSheet(command, device, capsule, fileComment, link, out, err);
    co_return complete ? kExitOk : kExitFailed;
}

} // namespace

int RunChargerCommand(const ChargerCommand &command, QTextStream &out, QTextStream &err)
{
    return RunCommandTask(chargerCommand(command, out, err));
}

} // namespace kw
