/*
 * Ties each command name to its form, its options, its usage text and the function that runs it,
 * all in one table row. The parser reads the rows to check a command line, and CliUsageText joins
 * their texts into the help. The functions above the table share one signature; each hands the
 * fields of an already checked CommandLine to the code that does the work, directly or in a
 * command structure. They rely on that check and do not test the number of files or ports again.
 */
#include "command_table.h"

#include "charger_commands.h"
#include "command_line.h"
#include "profile_file_commands.h"
#include "profile_review_commands.h"
#include "results_command.h"
#include "station_command.h"

#include <QTextStream>

#include <iterator>

namespace kw {

namespace {

// first() needs a non-empty list; the row for dump asks for one file and checkCommand refuses any
// other number. json is not passed on, as dump is refused without it and has no other format.
int runDump(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    return RunDump(line.files.first(), out, err);
}

// The unnamed stream is there because all handlers need the signature the table stores. convert
// puts its result in the file named by -o, which the parser has made sure was given.
int runConvert(const CommandLine &line, QTextStream &, QTextStream &err)
{
    return RunConvert(line.files.first(), line.output, line.quiet, line.replaceUnencodable, err);
}

int runDiff(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    // at(0) is the A and at(1) the B of the usage text, so swapping them would swap the two sides
    // of each difference. The row asks for exactly two files, which keeps both indexes in range.
    return RunDiff(line.files.at(0), line.files.at(1), line.json, line.quiet, out, err);
}

int runCheck(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    // quiet is not passed on: the findings are the result of check, and the usage text has -q
    // leave results alone.
    return RunCheck(line.files.first(), line.json, out, err);
}

// Serves info, send, receive, verify and sheet, which share one settings structure and are told
// apart by line.id. The fields are copied whether or not the command uses them; options such as
// --layout or --backup were refused earlier for commands that do not take them, so those fields
// are then empty.
int runCharger(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    // The defaults in ChargerCommand play no part here, as each field is assigned below. A field
    // added to the structure keeps its default unless it is copied here as well.
    ChargerCommand charger;
    charger.command = line.id;
    // receive names the file it writes with -o; the others read the profile they name.
    charger.file = line.id == CliCommand::Receive ? line.output : line.files.value(0);
    // For receive this is the same path as file. For info there are no files, and value(0) above
    // gives an empty string where first() would need an entry.
    charger.output = line.output;
    charger.layout = line.layout;
    // Stays an optional: null means that no --port was typed, which leaves the choice to the
    // stored setting or the default.
    charger.port = line.port;
    // An absent option becomes an empty string, which stands for asking the secret store and then
    // the terminal. No typed value can be mistaken for it, because setValue refuses blank ones.
    charger.loginWordFile = line.loginWordFile.value_or(QString());
    charger.ignoreRowFailures = line.ignoreRowFailures;
    charger.allowPartial = line.allowPartial;
    charger.connectTries = line.connectTries;
    charger.resync = line.resync;
    charger.replyTimeoutMs = line.replyTimeoutMs;
    charger.quiet = line.quiet;
    charger.json = line.json;
    // CommandLine starts verify as true and ChargerCommand as false, so this copy is what makes
    // the read-back the default for send. Without it a plain "send FILE" would go out with verify
    // false. The other charger commands get true here as well, though the field is meant for send.
    charger.verify = line.verify;
    charger.backupFolder = line.backupFolder;
    return RunChargerCommand(charger, out, err);
}

int runResults(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    ResultsCommand command;
    // Empty when --results was not given; the usage text names results.sqlite in the data folder
    // as the place used then.
    command.location = line.results.value_or(QString());
    command.serial = line.serial;
    // An invalid QDateTime stands for no --since; a typed time gets this far only if
    // ParseSinceTime could read it.
    command.since = line.since;
    // csv and json are not both true, since checkCommand refuses the pair. With neither, the usage
    // text promises a table.
    command.csv = line.csv;
    command.json = line.json;
    command.quiet = line.quiet;
    return RunResults(command, out, err);
}

int runStation(const CommandLine &line, QTextStream &out, QTextStream &err)
{
    StationCommand command;
    command.profile = line.files.first();
    // Holds at least one device and no name twice; checkCommand refuses a station line that breaks
    // either rule, so the ports arrive in the order typed.
    command.ports = line.ports;
    command.sheetsFolder = line.sheetsFolder;
    command.backupFolder = line.backupFolder;
    command.results = line.results.value_or(QString());
    command.stationName = line.stationName;
    command.operatorName = line.operatorName;
    // Either empty, when no digest is expected, or 64 hexadecimal digits in lower case, whatever
    // case was typed.
    command.expectSha256 = line.expectSha256;
    command.loginWordFile = line.loginWordFile.value_or(QString());
    command.once = line.once;
    command.again = line.again;
    command.allowPartial = line.allowPartial;
    command.json = line.json;
    command.quiet = line.quiet;
    command.resync = line.resync;
    command.replyTimeoutMs = line.replyTimeoutMs;
    return RunStation(command, out, err);
}

using C = CliCommand;
using O = OutputArgument;

// The order of the rows is the order in the usage text and in messages such as "--backup belongs
// to send and station". The number of files is exact, and an option bit is what lets checkCommand
// accept an option: a row without kOptionJson refuses --json. Each usage text must end with a line
// end, as CliUsageText puts nothing between rows. A new command needs a row here and its handler
// defined above; the parser then finds it by name, and needs a change only for special rules such
// as dump's need for --json.
constexpr CliCommandEntry kCommands[] = {
    {"dump", C::Dump, 1, O::Forbidden, kOptionJson, false, "dump takes one FILE", runDump,
     "  dump FILE --json      Read the profile file FILE into the default profile and print\n"
     "                        every property as one JSON object:\n"
     "                        {\"recognition\": N, \"stoppedAt\": {\"line\", \"reason\"} or null,\n"
     "                         \"ignoredLines\": [{\"line\", \"text\"}, ...], \"comment\": \"...\",\n"
     "                         \"rows\": [{\"id\", \"key\", \"raw\", \"scale\"}, ...]}\n"
     "                        N is 1 for a valid profile file, 2 when the general section is\n"
     "                        missing, -1 when the maker header is missing. stoppedAt names the\n"
     "                        line where reading ended early (later values keep their defaults);\n"
     "                        ignoredLines are lines that were not understood.\n"},
    {"convert", C::Convert, 1, O::Required, kOptionConvert, false, "convert takes one FILE and -o OUT", runConvert,
     "  convert FILE -o OUT [--replace-unencodable]\n"
     "                        Read the profile file FILE and write it to OUT in this program's\n"
     "                        own layout (comment kept). Writes nothing when FILE is not a\n"
     "                        valid profile file or its reading stopped early, and never onto\n"
     "                        FILE itself. A header not understood or an end without a line end\n"
     "                        is a note on standard error; the file is written all the same.\n"
     "                        A comment (of a UTF-8 file) with characters that Windows-1252 lacks\n"
     "                        writes nothing, naming them; --replace-unencodable writes them as\n"
     "                        \"?\".\n"},
    {"diff", C::Diff, 2, O::Forbidden, kOptionJson, false, "diff takes two files A and B", runDiff,
     "  diff A.pfl B.pfl [--json]\n"
     "                        Compare two profile files over every property the charger takes and\n"
     "                        list each one that differs, in shown units:\n"
     "                        KEY<TAB>section N<TAB>A a<TAB>B b<TAB>UNIT<TAB>CAPTION\n"
     "                        (\"section -\" for the general settings; modes, sensors, condition\n"
     "                        types, links and on/off by their names). --json prints\n"
     "                        {\"differences\": [{\"id\", \"key\", \"section\", \"caption\", \"unit\", \"a\",\n"
     "                        \"b\"}, ...], \"commentDiffers\": true|false}, with the names in \"aText\"\n"
     "                        and \"bText\" where a property's values have names. A different comment,\n"
     "                        and what convert notes of a file, are notes on standard error. Exit 0\n"
     "                        same, 1 different, 2 a file that cannot be read or is no valid\n"
     "                        profile file, or standard output that cannot be written.\n"},
    {"check", C::Check, 1, O::Forbidden, kOptionJson, false, "check takes one FILE", runCheck,
     "  check FILE [--json]   Check the profile file FILE for settings that contradict each other\n"
     "                        and values outside an editor's range; one line per finding,\n"
     "                        \"C1 warning: Section 2: ...\". What the reading of FILE found comes\n"
     "                        first, as notes: L1 a header that is none of a profile file's (the\n"
     "                        values after it count for the section before it), L2 an end without\n"
     "                        a line end (the file may have been cut off). --json prints\n"
     "                        {\"findings\": [{\"rule\", \"severity\", \"section\", \"ids\", \"text\"}, ...]},\n"
     "                        L1 with \"line\" after \"section\". Exit 0 no warnings (notes allowed),\n"
     "                        1 warnings, 2 a file that cannot be read or is no valid profile\n"
     "                        file, or standard output that cannot be written.\n"},
    {"info", C::Info, 0, O::Forbidden, kOptionNone, true, "info takes no file", runCharger,
     "  info                  Connect to the charger and print its type, serial number,\n"
     "                        production date and firmware version.\n"},
    {"send", C::Send, 1, O::Forbidden, kOptionSend | kOptionBackup, true, "send takes one FILE", runCharger,
     "  send FILE [--backup DIR] [--no-verify] [--allow-partial]\n"
     "                        Send the profile file FILE to the charger. --backup first receives\n"
     "                        the charger's profile and saves it as\n"
     "                        DIR/backups/CHARGER/<UTC time>.pfl (at most 100 per charger, the\n"
     "                        oldest removed, never the one just written); if that fails,\n"
     "                        nothing is sent. CHARGER is ZLT<type>-<serial>, ZLT519-23456; a\n"
     "                        serial number's high word other than 0 is added (-hi1), a type\n"
     "                        digit above 26 is named as it is (ZLT5xx-type27-23456).\n"
     "                        The profile is read back after sending: rows that differ are sent\n"
     "                        and read again (two rounds), then the send fails, naming each\n"
     "                        property, unless the charger holds every value sent. --no-verify\n"
     "                        leaves the read-back out (the frame checksum alone then stands\n"
     "                        between noise and a wrong value); --verify is the default.\n"
     "                        A file that leaves values to the built-in defaults (cut short, parts\n"
     "                        missing) is not sent unless --allow-partial (station takes it too).\n"},
    {"receive", C::Receive, 0, O::Required, kOptionNone, true, "receive takes -o FILE", runCharger,
     "  receive -o FILE       Read the profile from the charger and save it as FILE.\n"},
    {"verify", C::Verify, 1, O::Forbidden, kOptionJson, true, "verify takes one FILE", runCharger,
     "  verify FILE [--json]  Read the profile from the charger and list every property\n"
     "                        that differs from FILE, as diff does with FILE as A and the charger\n"
     "                        as B (exit 0 only when none differs). --json adds \"notRead\" for\n"
     "                        properties the charger did not give.\n"},
    {"sheet", C::Sheet, 1, O::Required, kOptionLayout, true, "sheet takes one PROFILE and -o SHEET.pdf", runCharger,
     "  sheet FILE -o SHEET.pdf [--layout LAYOUT.json]\n"
     "                        Read the charger's identity and write the data sheet of\n"
     "                        the charger and the profile file FILE as a PDF (FILE's comment as\n"
     "                        the notes) and print its path. A folder as SHEET.pdf takes the\n"
     "                        sheet as CHARGER.pdf, named as send --backup names the folder.\n"
     "                        --layout also writes every printed text with its page, position\n"
     "                        in twips, size and weight as JSON; both files are written or\n"
     "                        neither.\n"},
    {"station", C::Station, 1, O::Forbidden, kOptionJson | kOptionResultsDatabase | kOptionBackup | kOptionStation, false,
     "station takes one PROFILE", runStation,
     "  station PROFILE --port P1 [--port P2 ...] [--sheets DIR] [--backup DIR] [--results URL]\n"
     "          [--station NAME] [--operator NAME] [--expect-sha256 HEX] [--once] [--again] [--json]\n"
     "                        A production station: every port programs charger after charger,\n"
     "                        each on its own. Per unit: wait for a charger (a quiet login about\n"
     "                        once a second), read its identity, back it up (--backup), send\n"
     "                        PROFILE, read it back and repair, write its data sheet (--sheets),\n"
     "                        keep a record (see results), then wait until it is taken away or\n"
     "                        another serial number answers: a unit is never programmed twice in\n"
     "                        a row (--again allows it). PROFILE is read once; its SHA-256 is\n"
     "                        printed and recorded, and --expect-sha256 refuses any other. One\n"
     "                        line per event, prefixed by the port; on a terminal a live line\n"
     "                        per port; --json one object per line. --once: one unit per port.\n"
     "                        Ctrl+C (SIGINT, SIGTERM) takes no new units and finishes those in\n"
     "                        progress; a second one aborts them. Exit 0 every unit passed, 1 any\n"
     "                        failed or was aborted. --station defaults to the host name.\n"},
    {"results", C::Results, 0, O::Forbidden, kOptionJson | kOptionResultsDatabase | kOptionResultsFilter, false,
     "results takes no file", runResults,
     "  results [--results URL] [--serial N] [--since TIME] [--csv|--json]\n"
     "                        List the result records of the production station, oldest first,\n"
     "                        as a table; --csv as CSV with a header row, --json as one JSON\n"
     "                        object per line. --serial takes one unit's records, --since those\n"
     "                        started at or after TIME (2026-12-15, 2026-12-15T10:41:07Z; UTC\n"
     "                        without a zone). Without --results, results.sqlite in the data\n"
     "                        folder (~/.local/share/Kennwerk/Kennwerk). URL:\n"
     "                        postgresql://USER@HOST[:PORT]/DB, postgresql://USER@/DB?host=SOCKETDIR,\n"
     "                        sqlite:FILE or a file path. A password is never part of the URL:\n"
     "                        it comes from ~/.pgpass or PGPASSWORD. Records still in the\n"
     "                        station's spool for this database are a note on standard error.\n"},
};

const char kUsageHead[] =
    "Usage: kennwerk-cli COMMAND [ARGUMENTS] [OPTIONS]   (options may also stand before COMMAND)\n"
    "\n"
    "Commands:\n";

// Starts without a blank line, so --help, --version and --quiet continue the list of commands. The
// numbers in this text are typed by hand: 3 and 20 logins, 400 ms and the range 50 to 10000 repeat
// the defaults in CommandLine and the limits kMaxConnectTries, kMinReplyTimeoutMs and
// kMaxReplyTimeoutMs. A change to one of those has to be made here too, while the parser's range
// messages follow the constants by themselves.
const char kUsageTail[] =
    "  --help, -h            Show this text.\n"
    "  --version             Show the program's version.\n"
    "  -q, --quiet           No progress bar and no notes (a different comment, what the reading\n"
    "                        of a file found, a connect tried again, a logout not acknowledged):\n"
    "                        errors, warnings and results only; check's findings are its result.\n"
    "\n"
    "Options of the charger commands:\n"
    "  --port DEVICE             Serial device (default: the stored setting, else /dev/ttyS0).\n"
    "                            Settings that cannot be read are a warning that names the\n"
    "                            device used, also with -q.\n"
    "  --login-word-file FILE    File whose first line is the charger's login word; without it\n"
    "                            the desktop's secret store is asked, then the terminal.\n"
    "  --on-row-failure abort|ignore\n"
    "                            What to do with a property the charger does not take or give\n"
    "                            after five tries and two more rounds of five at the end of the\n"
    "                            transfer (default abort). Any failure gives exit 1.\n"
    "  --connect-tries N         Logins to try in all (default 3, at most 20); each after the\n"
    "                            first wakes the charger first, as a sleeping charger misses gets\n"
    "                            and noise can hit a login.\n"
    "  --no-resync               Repeat a request without the 27 filler bytes that first bring\n"
    "                            the charger's receiver back in step (for a charger that dislikes\n"
    "                            them).\n"
    "  --reply-timeout MS        Time the charger has to answer one request (default 400, 50 to\n"
    "                            10000): longer for a slow converter between port and charger.\n"
    "  -v, --verbose             Trace every frame to and from the charger on standard error\n"
    "                            (the login word shows as <login>); for a fault report:\n"
    "                            kennwerk-cli -v info 2> trace.txt\n"
    "\n"
    "receive writes FILE only when every property arrived; otherwise FILE stays as it was.\n"
    "verify lists properties it could not read apart from those that differ.\n"
    "\n"
    "A profile file that cannot be read (missing, a folder, a device or fifo, over 1 MiB, a link\n"
    "loop, UTF-16 text) is named with its reason, the same for every command, before anything\n"
    "else is done.\n"
    "\n"
    "Every file is written whole or not at all, and a failed command leaves it as it was.\n"
    "Only a regular file (or a new one) is replaced, keeping its owner and mode; a folder, a\n"
    "device, a fifo, a file the command reads (the profile, the login word file) and two\n"
    "outputs that are one file are refused, also through links. Standard output that cannot\n"
    "be written (a full disk, /dev/full) fails the command with a message on standard error.\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 usage error (diff and check: see above).\n";

} // namespace

// The span points at the constant table and copies nothing. The table has static storage, so the
// span and pointers to its rows stay valid as long as the program runs.
std::span<const CliCommandEntry> CliCommands()
{
    return kCommands;
}

// Returns a pointer to the table's own row, so the caller does not free it and has to test it for
// null.
const CliCommandEntry *FindCliCommand(const QString &name)
{
    // The whole name is compared, case included: "Send" or "sen" finds nothing. Of two rows with
    // the same name the first would win and hide the other, so names have to be unique.
    for (const CliCommandEntry &entry : kCommands) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    // Null is the normal answer to a mistyped command; checkCommand turns it into the "unknown
    // command" message.
    return nullptr;
}

// Builds the help anew on each call from the head, the rows in table order and the tail. A row
// added to the table is therefore listed without a change here.
QString CliUsageText()
{
    QString text = QString::fromUtf8(kUsageHead);
    for (const CliCommandEntry &entry : kCommands)
        text += QString::fromUtf8(entry.usage);
    return text + QString::fromUtf8(kUsageTail);
}

} // namespace kw
