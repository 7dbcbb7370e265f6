#include "charger_commands.h"

#include "capsule.h"
#include "charger_link.h"
#include "console_messages.h"
#include "identity_texts.h"
#include "login_word.h"
#include "port_setting.h"
#include "profile_file.h"
#include "qt_serial_channel.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

enum ExitCode { kExitOk = 0, kExitFailed = 1 };

/// Progress on stderr when it is a terminal; nothing otherwise.
class ConsoleLinkView : public LinkView
{
public:
    explicit ConsoleLinkView(QTextStream &err) : m_err(err)
    {
#ifdef Q_OS_UNIX
        m_terminal = isatty(STDERR_FILENO);
#endif
    }
    void setConnectedState(bool) override {}
    void setChargerType(const QString &) override {}
    void transferStarted(bool send, int maximum) override
    {
        m_label = Language().GetResText(send ? 2202 : 2203);
        m_maximum = maximum;
        transferProgress(0);
    }
    void transferProgress(int value) override
    {
        if (!m_terminal || m_maximum == 0)
            return;
        const int width = 30;
        const int filled = value * width / m_maximum;
        m_err << '\r' << m_label << " [" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char(' '))
              << "] " << value * 100 / m_maximum << "%";
        m_err.flush();
    }
    void transferFinished() override
    {
        if (m_terminal) {
            m_err << Qt::endl;
        }
    }

private:
    QTextStream &m_err;
    bool m_terminal = false;
    QString m_label;
    int m_maximum = 0;
};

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
        const bool canRemember = remember;
        remember = false;
        if (canRemember) {
            m_err << "Remember it in the secret store? [y/N] ";
            m_err.flush();
            std::string answer;
            std::getline(std::cin, answer);
            remember = answer == "y" || answer == "Y";
        }
        return QByteArray::fromStdString(line).trimmed();
#else
        Q_UNUSED(remember);
        return std::nullopt;
#endif
    }

private:
    QTextStream &m_err;
};

QString shown(const Capsule &capsule, std::uint8_t hi, std::uint8_t lo)
{
    const int scale = capsule.GetScaleOfPar(hi, lo);
    const double value = scale != 0 ? double(capsule.GetDataFromCapsule(hi, lo)) / scale : 0.0;
    return QString::number(value + 0.0, 'g', 15);
}

QString sectionOf(int id)
{
    return id < SectionBaseId(1) ? QStringLiteral("-") : QString::number((id - SectionBaseId(1)) / 50 + 1);
}

} // namespace

int RunChargerCommand(const ChargerCommand &command, QTextStream &out, QTextStream &err)
{
    // What a send or verify works from is read before anything talks to the charger.
    Capsule fileProfile;
    QString fileComment;
    if (command.name == QLatin1String("send") || command.name == QLatin1String("verify")) {
        if (LoadProfileFile(fileProfile, fileComment, command.file) != kProfileRecognised) {
            ConsoleMessages(err).ShowMessageByCode(kMsgNotAProfileFile, command.file);
            return kExitFailed;
        }
    }

    const QString device = ResolveSerialDevice(command.args);
    const std::optional<QString> wordFile = LoginWordFileArgument(command.args);
    KeychainSecretStore store;
    TerminalPrompt prompt(err);
    const LoginWordOutcome login = ObtainLoginWord(wordFile.value_or(QString()), &store, &prompt);
    for (const QString &warning : login.warnings)
        err << "kennwerk-cli: " << warning << Qt::endl;
    if (!login.word) {
        err << "kennwerk-cli: no login word: "
            << (login.error.isEmpty() ? QStringLiteral("give one with --login-word-file FILE") : login.error) << Qt::endl;
        return kExitFailed;
    }

    ConsoleMessages messages(err);
    messages.setAnswer(kMsgConnectFailed, kAnswerCancel);
    const MessageAnswer rowAnswer = command.ignoreRowFailures ? kAnswerIgnore : kAnswerAbort;
    messages.setAnswer(kMsgPropertyNotSent, rowAnswer);
    messages.setAnswer(kMsgPropertyNotReceived, rowAnswer);

    Capsule capsule = command.name == QLatin1String("send") ? fileProfile : Capsule();
    QtSerialChannel channel(device);
    ConsoleLinkView view(err);
    ChargerLink link(capsule, channel, messages, view);
    link.setLoginWord(*login.word);

    if (!link.connectCommand()) {
        link.exitCommand();
        return kExitFailed;
    }
    const int messagesBefore = messages.count();
    bool complete = true;
    const Language english(Language::kEnglish);
    if (command.name == QLatin1String("info")) {
        out << english.GetResText(2101) << ": " << GetDeviceTypeText(capsule) << '\n'
            << english.GetResText(2102) << ": " << GetSerialNumberText(capsule) << '\n'
            << english.GetResText(2103) << ": " << GetProductionDateText(capsule) << '\n'
            << english.GetResText(2104) << ": " << GetFirmwareVersionText(capsule, QLocale::c()) << '\n';
    } else if (command.name == QLatin1String("send")) {
        link.SendReceiveProfile(true);
    } else {
        link.SendReceiveProfile(false);
        if (command.name == QLatin1String("receive")) {
            if (!SaveProfileFile(capsule, QString(), command.file, messages))
                complete = false;
        } else {
            // verify: every writable row that differs between the file and the charger.
            int differences = 0;
            std::uint8_t hi = 0;
            std::uint8_t lo = 0;
            while (capsule.GetNextPar(hi, lo, hi, lo)) {
                if (capsule.GetStatusOfPar(hi, lo) != -1)
                    continue;
                const int id = MakeParID(hi, lo);
                if (capsule.GetDataFromCapsule(hi, lo) == fileProfile.GetDataFromCapsule(hi, lo))
                    continue;
                ++differences;
                out << capsule.GetTextOfProperty(hi, lo) << "\tsection " << sectionOf(id) << "\tfile "
                    << shown(fileProfile, hi, lo) << "\tcharger " << shown(capsule, hi, lo) << '\n';
            }
            if (differences > 0) {
                out << differences << " properties differ\n";
                complete = false;
            }
        }
    }
    out.flush();
    complete = complete && messages.count() == messagesBefore && link.isOpen();
    link.disconnectCommand();
    if (link.isOpen()) {
        err << "kennwerk-cli: the charger did not acknowledge the logout" << Qt::endl;
        link.exitCommand();
    }
    return complete ? kExitOk : kExitFailed;
}

} // namespace kw
