#pragma once

#include <QString>

#include <span>

class QTextStream;

namespace kw {

struct CommandLine;

/// The commands of kennwerk-cli.
enum class CliCommand { Dump, Convert, Diff, Check, Info, Send, Receive, Verify, Sheet, Results, Station };

/// The options that belong to some commands only.
enum CommandOption : unsigned {
    kOptionNone = 0,
    kOptionJson = 1,   ///< --json
    kOptionLayout = 2, ///< --layout
    kOptionSend = 4,   ///< --verify, --no-verify
    kOptionConvert = 8, ///< --replace-unencodable
    kOptionResultsDatabase = 16, ///< --results
    kOptionResultsFilter = 32,   ///< --serial, --since, --csv
    kOptionBackup = 64,          ///< --backup
    kOptionStation = 128,        ///< --sheets, --station, --operator, --expect-sha256, --once, --again, several --port
};

/// The positional arguments and -o a command takes.
enum class OutputArgument { Forbidden, Required };

/// One command: what it takes, whether it talks to a charger, what runs it and its lines of the usage.
struct CliCommandEntry
{
    const char *name;
    CliCommand command;
    int files;               ///< positional files after the command
    OutputArgument output;   ///< -o OUT
    unsigned options;        ///< CommandOption bits it accepts
    bool needsCharger;
    const char *formError;   ///< the usage error when files or -o do not fit
    int (*run)(const CommandLine &line, QTextStream &out, QTextStream &err);
    const char *usage;       ///< its lines under "Commands:" in --help
};

/// Every command, in the order --help lists them.
std::span<const CliCommandEntry> CliCommands();
/// The entry of name; null for an unknown command.
const CliCommandEntry *FindCliCommand(const QString &name);

/// The whole --help text.
QString CliUsageText();

} // namespace kw
