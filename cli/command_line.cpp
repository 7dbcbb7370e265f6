#include "command_line.h"

namespace kw {

namespace {

/// Options that take a value, as `--name VALUE` or `--name=VALUE` (-o only as `-o VALUE`).
const QStringList kValueOptions{QStringLiteral("-o"), QStringLiteral("--output"), QStringLiteral("--port"),
                                QStringLiteral("--login-word-file"), QStringLiteral("--on-row-failure"),
                                QStringLiteral("--connect-tries"), QStringLiteral("--reply-timeout"),
                                QStringLiteral("--layout"), QStringLiteral("--backup")};

bool isOption(const QString &arg)
{
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

QString setValue(CommandLine &line, const QString &option, const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("%1 needs a value").arg(option);
    if (option == QLatin1String("-o") || option == QLatin1String("--output")) {
        line.output = value;
    } else if (option == QLatin1String("--layout")) {
        line.layout = value;
    } else if (option == QLatin1String("--backup")) {
        line.backupFolder = value;
    } else if (option == QLatin1String("--port")) {
        line.port = value.trimmed();
    } else if (option == QLatin1String("--login-word-file")) {
        line.loginWordFile = value;
    } else if (option == QLatin1String("--on-row-failure")) {
        if (value != QLatin1String("abort") && value != QLatin1String("ignore"))
            return QStringLiteral("--on-row-failure takes abort or ignore");
        line.ignoreRowFailures = value == QLatin1String("ignore");
    } else if (option == QLatin1String("--connect-tries")) {
        bool ok = false;
        const int tries = value.toInt(&ok);
        if (!ok || tries < 1 || tries > kMaxConnectTries)
            return QStringLiteral("--connect-tries takes a number from 1 to %1").arg(kMaxConnectTries);
        line.connectTries = tries;
    } else if (option == QLatin1String("--reply-timeout")) {
        bool ok = false;
        const int ms = value.toInt(&ok);
        if (!ok || ms < kMinReplyTimeoutMs || ms > kMaxReplyTimeoutMs)
            return QStringLiteral("--reply-timeout takes milliseconds from %1 to %2").arg(kMinReplyTimeoutMs).arg(kMaxReplyTimeoutMs);
        line.replyTimeoutMs = ms;
    }
    return {};
}

QString checkCommand(const CommandLine &line)
{
    const QString &c = line.command;
    const bool charger = c == QLatin1String("info") || c == QLatin1String("send") || c == QLatin1String("receive")
                         || c == QLatin1String("verify") || c == QLatin1String("sheet");
    const bool review = c == QLatin1String("diff") || c == QLatin1String("check");
    if (c != QLatin1String("dump") && c != QLatin1String("convert") && !charger && !review)
        return QStringLiteral("unknown command '%1'").arg(c);
    if (line.json && c != QLatin1String("dump") && !review && c != QLatin1String("verify"))
        return QStringLiteral("--json belongs to dump, diff, check and verify");
    if (!line.layout.isEmpty() && c != QLatin1String("sheet"))
        return QStringLiteral("--layout belongs to sheet");
    if ((line.verify || !line.backupFolder.isEmpty()) && c != QLatin1String("send"))
        return QStringLiteral("%1 belongs to send").arg(line.verify ? QStringLiteral("--verify") : QStringLiteral("--backup"));
    if (c == QLatin1String("dump")) {
        if (line.files.size() != 1 || !line.output.isEmpty())
            return QStringLiteral("dump takes one FILE");
        if (!line.json)
            return QStringLiteral("dump needs --json (the only output format)");
    } else if (c == QLatin1String("diff")) {
        if (line.files.size() != 2 || !line.output.isEmpty())
            return QStringLiteral("diff takes two files A and B");
    } else if (c == QLatin1String("convert")) {
        if (line.files.size() != 1 || line.output.isEmpty())
            return QStringLiteral("convert takes one FILE and -o OUT");
    } else if (c == QLatin1String("info")) {
        if (!line.files.isEmpty() || !line.output.isEmpty())
            return QStringLiteral("info takes no file");
    } else if (c == QLatin1String("sheet")) {
        if (line.files.size() != 1 || line.output.isEmpty())
            return QStringLiteral("sheet takes one PROFILE and -o SHEET.pdf");
    } else if (c == QLatin1String("receive")) {
        if (!line.files.isEmpty() || line.output.isEmpty())
            return QStringLiteral("receive takes -o FILE");
    } else if (line.files.size() != 1 || !line.output.isEmpty()) {
        return QStringLiteral("%1 takes one FILE").arg(c);
    }
    return {};
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine line;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !isOption(arg)) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.help = true;
        } else if (arg == QLatin1String("--version")) {
            line.version = true;
        } else if (arg == QLatin1String("--json")) {
            line.json = true;
        } else if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
            line.quiet = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--verbose")) {
            line.verbose = true;
        } else if (arg == QLatin1String("--verify")) {
            line.verify = true;
        } else if (kValueOptions.contains(arg)) {
            // A value that looks like an option is a forgotten value, not a file called "--port".
            if (i + 1 == args.size() || isOption(args[i + 1]))
                return {std::nullopt, QStringLiteral("%1 needs a value").arg(arg)};
            if (const QString error = setValue(line, arg, args[++i]); !error.isEmpty())
                return {std::nullopt, error};
        } else if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0 && arg.startsWith(QLatin1String("--"))
                                                                        && kValueOptions.contains(arg.left(eq))) {
            if (const QString error = setValue(line, arg.left(eq), arg.mid(eq + 1)); !error.isEmpty())
                return {std::nullopt, error};
        } else {
            return {std::nullopt, QStringLiteral("unknown option '%1'").arg(arg)};
        }
    }
    if (line.help || line.version)
        return {line, {}};
    if (positional.isEmpty())
        return {std::nullopt, QStringLiteral("no command given")};
    line.command = positional.takeFirst();
    line.files = positional;
    if (const QString error = checkCommand(line); !error.isEmpty())
        return {std::nullopt, error};
    return {line, {}};
}

} // namespace kw
