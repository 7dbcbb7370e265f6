/*
 * Turns the argument list into a filled CommandLine or a single usage error; the first error ends
 * the work. One loop sorts the arguments: switches set a field through member pointers, options
 * with a value go through setValue, the rest are collected as positional. Only then is the first
 * positional taken as the command, and checkCommand holds what was set against that command's
 * table row, which is why options may stand before the command.
 */
#include "command_line.h"

#include "command_table.h"
#include "results_command.h"

#include <QRegularExpression>

#include <algorithm>

namespace kw {

namespace {

/// Options that take a value, as `--name VALUE` or `--name=VALUE` (-o only as `-o VALUE`).
const QStringList kValueOptions{QStringLiteral("-o"), QStringLiteral("--output"), QStringLiteral("--port"),
                                QStringLiteral("--login-word-file"), QStringLiteral("--on-row-failure"),
                                QStringLiteral("--connect-tries"), QStringLiteral("--reply-timeout"),
                                QStringLiteral("--layout"), QStringLiteral("--backup"), QStringLiteral("--results"),
                                QStringLiteral("--serial"), QStringLiteral("--since"),
                                QStringLiteral("--sheets"), QStringLiteral("--station"), QStringLiteral("--operator"),
                                QStringLiteral("--expect-sha256")};

// A lone "-" is a positional argument, since a dash needs something after it to count as an
// option. A negative number such as "-5" does count as one.
bool isOption(const QString &arg)
{
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

/// An option that takes no value: the field it sets, to what, and for --verify and --no-verify the
/// field that says one of them was given.
struct Switch
{
    const char *name;
    bool CommandLine::*field;
    bool value = true;
    // Needed where the default is already a possible answer: verify starts as true, so its value
    // alone cannot show that --verify was typed.
    bool CommandLine::*given = nullptr;
};

/// The options that take no value.
constexpr Switch kSwitches[] = {
    {"--help", &CommandLine::help},
    {"-h", &CommandLine::help},
    {"--version", &CommandLine::version},
    {"--json", &CommandLine::json},
    {"-q", &CommandLine::quiet},
    {"--quiet", &CommandLine::quiet},
    {"-v", &CommandLine::verbose},
    {"--verbose", &CommandLine::verbose},
    {"--verify", &CommandLine::verify, true, &CommandLine::verifyGiven},
    {"--no-verify", &CommandLine::verify, false, &CommandLine::verifyGiven},
    {"--no-resync", &CommandLine::resync, false},
    {"--once", &CommandLine::once},
    {"--again", &CommandLine::again},
    {"--allow-partial", &CommandLine::allowPartial},
    {"--csv", &CommandLine::csv},
    {"--replace-unencodable", &CommandLine::replaceUnencodable},
};

/// The option without a value that arg names; null when it names none.
const Switch *switchNamed(const QString &arg)
{
    for (const Switch &option : kSwitches) {
        if (arg == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// Stores one option's value in its field and returns an empty string, or returns the usage error
// and leaves the field as it was. A repeated option overwrites the earlier value, except that
// ports collects each --port.
QString setValue(CommandLine &line, const QString &option, const QString &value)
{
    // Blank values stop here, also from the form "--port=", so that checkCommand can read an empty
    // field as an option not given.
    if (value.trimmed().isEmpty())
        return QStringLiteral("%1 needs a value").arg(option);
    if (option == QLatin1String("-o") || option == QLatin1String("--output")) {
        line.output = value;
    } else if (option == QLatin1String("--layout")) {
        line.layout = value;
    } else if (option == QLatin1String("--backup")) {
        line.backupFolder = value;
    } else if (option == QLatin1String("--results")) {
        line.results = value.trimmed();
    } else if (option == QLatin1String("--serial")) {
        line.serial = value.trimmed();
    } else if (option == QLatin1String("--since")) {
        const std::optional<QDateTime> since = ParseSinceTime(value);
        if (!since)
            return QStringLiteral("--since takes an ISO 8601 date or date and time (2026-12-15, 2026-12-15T10:41:07Z)");
        line.since = *since;
    } else if (option == QLatin1String("--port")) {
        // port keeps the last device and ports all of them in order. Both are trimmed, so spaces
        // around a name do not hide a duplicate from the check for station.
        line.port = value.trimmed();
        line.ports << value.trimmed();
    } else if (option == QLatin1String("--sheets")) {
        line.sheetsFolder = value;
    } else if (option == QLatin1String("--station") || option == QLatin1String("--operator")) {
        // One line each: a record, a CSV row and the station's own output lines name them.
        if (std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            return QStringLiteral("%1 takes one line of text, without line breaks or control characters").arg(option);
        (option == QLatin1String("--station") ? line.stationName : line.operatorName) = value.trimmed();
    } else if (option == QLatin1String("--expect-sha256")) {
        static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
        if (!sha256.match(value.trimmed()).hasMatch())
            return QStringLiteral("--expect-sha256 takes the 64 hexadecimal digits of a SHA-256");
        line.expectSha256 = value.trimmed().toLower();
    } else if (option == QLatin1String("--login-word-file")) {
        line.loginWordFile = value;
    } else if (option == QLatin1String("--on-row-failure")) {
        if (value != QLatin1String("abort") && value != QLatin1String("ignore"))
            return QStringLiteral("--on-row-failure takes abort or ignore");
        // Assigned for both words, so a later abort takes back an earlier ignore.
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
    // An option listed in kValueOptions without a branch above would also end here, accepted but
    // with its value dropped, so a new name needs both.
    return {};
}

/// "a, b and c" of the commands that accept option.
QString commandsWith(unsigned option)
{
    QStringList names;
    for (const CliCommandEntry &entry : CliCommands()) {
        if (entry.options & option)
            names << QString::fromUtf8(entry.name);
    }
    // takeLast needs a non-empty list, so option must be set in at least one table row. For
    // kOptionBackup the names are send and station: station is taken off and the rest joined to it
    // as "send and station". For kOptionSend only send is found and stands alone.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Resolves the command and returns the first rule the line breaks, or an empty string. The order
// of the checks decides which message is seen: a misplaced option is named before a wrong number
// of files.
QString checkCommand(CommandLine &line)
{
    const CliCommandEntry *entry = FindCliCommand(line.command);
    if (!entry)
        return QStringLiteral("unknown command '%1'").arg(line.command);
    line.id = entry->command;
    if (line.json && !(entry->options & kOptionJson))
        return QStringLiteral("--json belongs to %1").arg(commandsWith(kOptionJson));
    if (!line.layout.isEmpty() && !(entry->options & kOptionLayout))
        return QStringLiteral("--layout belongs to %1").arg(commandsWith(kOptionLayout));
    if (line.verifyGiven && !(entry->options & kOptionSend))
        return QStringLiteral("%1 belongs to %2")
            .arg(line.verify ? QStringLiteral("--verify") : QStringLiteral("--no-verify"), commandsWith(kOptionSend));
    // Tested by command rather than by an option bit, so the message spells the names out; letting
    // another command take the option means changing both.
    if (line.allowPartial && entry->command != CliCommand::Send && entry->command != CliCommand::Station)
        return QStringLiteral("--allow-partial belongs to send and station");
    if (!line.backupFolder.isEmpty() && !(entry->options & kOptionBackup))
        return QStringLiteral("--backup belongs to %1").arg(commandsWith(kOptionBackup));
    if (!(entry->options & kOptionStation)) {
        // Picks one option to name, in this fixed order and not as typed: "info --once --sheets
        // DIR" complains about --sheets.
        const QString stationOption = !line.sheetsFolder.isEmpty()  ? QStringLiteral("--sheets")
                                      : !line.stationName.isEmpty() ? QStringLiteral("--station")
                                      : !line.operatorName.isEmpty() ? QStringLiteral("--operator")
                                      : !line.expectSha256.isEmpty() ? QStringLiteral("--expect-sha256")
                                      : line.once                    ? QStringLiteral("--once")
                                      : line.again                   ? QStringLiteral("--again")
                                                                     : QString();
        if (!stationOption.isEmpty())
            return QStringLiteral("%1 belongs to %2").arg(stationOption, commandsWith(kOptionStation));
        // Counts repeats of the same device too, so for these commands port is the only one given.
        if (line.ports.size() > 1)
            return QStringLiteral("--port is given once (only %1 takes several)").arg(commandsWith(kOptionStation));
    }
    if (entry->command == CliCommand::Station && line.ports.isEmpty())
        return QStringLiteral("station needs at least one --port DEVICE");
    if (entry->command == CliCommand::Station && line.ports.removeDuplicates() > 0)
        return QStringLiteral("station takes each --port once");
    if (line.replaceUnencodable && !(entry->options & kOptionConvert))
        return QStringLiteral("--replace-unencodable belongs to %1").arg(commandsWith(kOptionConvert));
    if (line.results && !(entry->options & kOptionResultsDatabase))
        return QStringLiteral("--results belongs to %1").arg(commandsWith(kOptionResultsDatabase));
    if ((!line.serial.isEmpty() || line.since.isValid() || line.csv) && !(entry->options & kOptionResultsFilter))
        return QStringLiteral("%1 belongs to %2")
            .arg(!line.serial.isEmpty() ? QStringLiteral("--serial") : line.since.isValid() ? QStringLiteral("--since") : QStringLiteral("--csv"),
                 commandsWith(kOptionResultsFilter));
    if (line.csv && line.json)
        return QStringLiteral("--csv and --json exclude each other");
    // The comparison of the two truth values catches both mistakes: "send FILE -o X" has an output
    // where the row forbids one (false != true), and "receive" without -o lacks a required one
    // (true != false). formError answers these and a wrong file count alike.
    if (line.files.size() != entry->files || line.output.isEmpty() != (entry->output == OutputArgument::Forbidden))
        return QString::fromUtf8(entry->formError);
    // dump has no other output format.
    if (entry->command == CliCommand::Dump && !line.json)
        return QStringLiteral("dump needs --json (the only output format)");
    return {};
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine line;
    QStringList positional;
    bool optionsEnded = false;
    // The body advances i as well when an option takes the next argument as its value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // After "--" even "-a.pfl" is a file, and a second "--" is a positional argument too.
        if (optionsEnded || !isOption(arg)) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (const Switch *option = switchNamed(arg)) {
            line.*(option->field) = option->value;
            if (option->given)
                line.*(option->given) = true;
        } else if (kValueOptions.contains(arg)) {
            // A value that looks like an option is a forgotten value, not a file called "--port".
            if (i + 1 == args.size() || isOption(args[i + 1]))
                return {std::nullopt, QStringLiteral("%1 needs a value").arg(arg)};
            // ++i consumes the value, which would otherwise be read again as an argument of its
            // own. A value that starts with a dash and has more after it can only come through the
            // "=" form, as in "--station=-A".
            if (const QString error = setValue(line, arg, args[++i]); !error.isEmpty())
                return {std::nullopt, error};
        } else if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0 && arg.startsWith(QLatin1String("--"))
                                                                        && kValueOptions.contains(arg.left(eq))) {
            // Split at the first "=", so the value may contain more of them: "--layout=a=b.json"
            // gives eq 8 and the value "a=b.json".
            if (const QString error = setValue(line, arg.left(eq), arg.mid(eq + 1)); !error.isEmpty())
                return {std::nullopt, error};
        } else {
            return {std::nullopt, QStringLiteral("unknown option '%1'").arg(arg)};
        }
    }
    // Help and version need no command, and a given one is not looked at; an option error found in
    // the loop above still comes first.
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
