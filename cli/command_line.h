#pragma once

#include "command_table.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kw {

/// What the user asked kennwerk-cli for. Options may stand before or after the command; "--" ends
/// the options.
struct CommandLine
{
    bool help = false;
    bool version = false;
    QString command;       ///< empty with help or version
    CliCommand id = CliCommand::Dump; ///< the command named, once it is known
    QStringList files;     ///< the positional arguments after the command
    QString output;        ///< -o/--output
    QString layout;        ///< --layout: sheet only, the printed texts as JSON
    bool json = false;     ///< --json: dump, diff, check and verify
    std::optional<QString> port;          ///< --port
    std::optional<QString> loginWordFile; ///< --login-word-file
    bool ignoreRowFailures = false;       ///< --on-row-failure ignore (default abort)
    int connectTries = 3;                 ///< --connect-tries: logins in all, with wake-ups between them
    int replyTimeoutMs = 400;             ///< --reply-timeout: for the charger's reply to one request
    bool quiet = false;                   ///< -q/--quiet: no progress, no notes; errors and results only
    bool verbose = false;                 ///< -v/--verbose: the kennwerk.* traces on standard error
    bool verify = true;                   ///< send only: read the profile back and compare; --no-verify: don't
    bool verifyGiven = false;             ///< --verify or --no-verify was given
    bool allowPartial = false;            ///< --allow-partial: send and station take a file that leaves rows to the defaults
    bool resync = true;                   ///< --no-resync: no filler before a repeated request
    QString backupFolder;                 ///< --backup DIR: send only, back up the charger's profile first
    bool replaceUnencodable = false;      ///< --replace-unencodable: convert only, write such characters as "?"
    std::optional<QString> results;       ///< --results URL: where the results are kept
    QString serial;                       ///< --serial N: results only, the records of one unit
    QDateTime since;                      ///< --since TIME: results only, records started then or later
    bool csv = false;                     ///< --csv: results only
    QStringList ports;                    ///< every --port, in order (only station takes more than one)
    QString sheetsFolder;                 ///< --sheets DIR: station, a data sheet per unit
    QString stationName;                  ///< --station NAME: station, its name in the records
    QString operatorName;                 ///< --operator NAME: station
    QString expectSha256;                 ///< --expect-sha256 HEX: station, the only profile it starts on
    bool once = false;                    ///< --once: station, one unit per port
    bool again = false;                   ///< --again: station, a unit still there is programmed again
};

struct ParsedCommandLine
{
    std::optional<CommandLine> line;
    QString error; ///< a usage error in one line, when line is empty
};

inline constexpr int kMaxConnectTries = 20;
inline constexpr int kMinReplyTimeoutMs = 50;
inline constexpr int kMaxReplyTimeoutMs = 10000;

/// Reads the arguments (without the program name). Checks the options and the form of each command's
/// arguments, not whether files exist.
ParsedCommandLine ParseCommandLine(const QStringList &args);

} // namespace kw
