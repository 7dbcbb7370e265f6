#include "app_identity.h"
#include "capsule.h"
#include "charger_commands.h"
#include "console_messages.h"
#include "profile_file.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

namespace {

using namespace kw;

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

const char kUsage[] =
    "Usage: kennwerk-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  dump FILE --json      Read the profile file FILE into the default profile and print\n"
    "                        every property as one JSON object:\n"
    "                        {\"recognition\": N, \"comment\": \"...\", \"rows\": [{\"id\", \"key\", \"raw\", \"scale\"}, ...]}\n"
    "                        N is 1 for a valid profile file, 2 when the general section is\n"
    "                        missing, -1 when the maker header is missing.\n"
    "  convert FILE -o OUT   Read the profile file FILE and write it to OUT in this program's\n"
    "                        own layout (comment kept). Writes nothing when FILE is not a\n"
    "                        valid profile file.\n"
    "  info                  Connect to the charger and print its type, serial number,\n"
    "                        production date and firmware version.\n"
    "  send FILE             Send the profile file FILE to the charger.\n"
    "  receive -o FILE       Read the profile from the charger and save it as FILE.\n"
    "  verify FILE           Read the profile from the charger and list every property\n"
    "                        that differs from FILE (exit 0 only when none differs).\n"
    "  --help                Show this text.\n"
    "\n"
    "Options of the charger commands:\n"
    "  --port DEVICE             Serial device (default: the stored setting, else /dev/ttyS0).\n"
    "  --login-word-file FILE    File whose first line is the charger's login word; without it\n"
    "                            the desktop's secret store is asked, then the terminal.\n"
    "  --on-row-failure abort|ignore\n"
    "                            What to do with a property the charger does not take or give\n"
    "                            after five tries (default abort). Any failure gives exit 1.\n"
    "  A charger that does not answer the login is given up (no retry).\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 usage error.\n";

struct Streams
{
    QTextStream out{stdout};
    QTextStream err{stderr};
};

int usageError(Streams &io, const QString &why)
{
    io.err << "kennwerk-cli: " << why << "\n\n" << kUsage;
    io.err.flush();
    return kExitUsage;
}

QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

/// The file must exist and be readable; LoadProfileFile alone would quietly give the defaults.
bool checkReadable(Streams &io, const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.isReadable())
        return true;
    io.err << "kennwerk-cli: cannot read '" << path << "'" << Qt::endl;
    return false;
}

int dump(Streams &io, const QString &path)
{
    if (!checkReadable(io, path))
        return kExitFailed;
    Capsule capsule;
    QString comment;
    const int recognition = LoadProfileFile(capsule, comment, path);

    QJsonArray rows;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    do {
        rows.append(QJsonObject{
            {QStringLiteral("id"), MakeParID(hi, lo)},
            {QStringLiteral("key"), capsule.GetTextOfProperty(hi, lo)},
            {QStringLiteral("raw"), capsule.GetDataFromCapsule(hi, lo)},
            {QStringLiteral("scale"), capsule.GetScaleOfPar(hi, lo)},
        });
    } while (capsule.GetNextPar(hi, lo, hi, lo));

    io.out << "{\"recognition\": " << recognition << ", \"comment\": " << jsonString(comment)
           << ", \"rows\": " << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) << "}\n";
    return kExitOk;
}

int convert(Streams &io, const QString &path, const QString &outPath)
{
    if (!checkReadable(io, path))
        return kExitFailed;
    Capsule capsule;
    QString comment;
    ConsoleMessages messages(io.err);
    if (LoadProfileFile(capsule, comment, path) != kProfileRecognised) {
        messages.ShowMessageByCode(kMsgNotAProfileFile, path);
        return kExitFailed;
    }
    return SaveProfileFile(capsule, comment, outPath, messages) ? kExitOk : kExitFailed;
}

int run(const QStringList &args)
{
    Streams io;
    if (args.isEmpty())
        return usageError(io, QStringLiteral("no command given"));
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        io.out << kUsage;
        return kExitOk;
    }
    const QString command = args.first();
    QStringList positional;
    QString outPath;
    bool json = false;
    bool ignoreRowFailures = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QStringLiteral("--json")) {
            json = true;
        } else if (a == QStringLiteral("-o") || a == QStringLiteral("--output")) {
            if (++i == args.size())
                return usageError(io, QStringLiteral("%1 needs a file name").arg(a));
            outPath = args[i];
        } else if (a == QStringLiteral("--port") || a == QStringLiteral("--login-word-file")
                   || a.startsWith(QStringLiteral("--port=")) || a.startsWith(QStringLiteral("--login-word-file="))) {
            // Read again by the charger commands from the whole command line.
            if (!a.contains(QLatin1Char('=')) && (++i == args.size() || args[i].startsWith(QLatin1Char('-'))))
                return usageError(io, QStringLiteral("%1 needs a value").arg(a));
        } else if (a == QStringLiteral("--on-row-failure")) {
            if (++i == args.size() || (args[i] != QStringLiteral("abort") && args[i] != QStringLiteral("ignore")))
                return usageError(io, QStringLiteral("--on-row-failure takes abort or ignore"));
            ignoreRowFailures = args[i] == QStringLiteral("ignore");
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return usageError(io, QStringLiteral("unknown option '%1'").arg(a));
        } else {
            positional << a;
        }
    }

    if (command == QStringLiteral("dump")) {
        if (positional.size() != 1 || !outPath.isEmpty())
            return usageError(io, QStringLiteral("dump takes one FILE"));
        if (!json)
            return usageError(io, QStringLiteral("dump needs --json (the only output format)"));
        return dump(io, positional.first());
    }
    if (command == QStringLiteral("convert")) {
        if (positional.size() != 1 || outPath.isEmpty() || json)
            return usageError(io, QStringLiteral("convert takes one FILE and -o OUT"));
        return convert(io, positional.first(), outPath);
    }
    const bool takesFile = command == QStringLiteral("send") || command == QStringLiteral("verify");
    if (command == QStringLiteral("info") || takesFile || command == QStringLiteral("receive")) {
        ChargerCommand charger{command, QString(), QStringList{QStringLiteral("kennwerk-cli")} + args, ignoreRowFailures};
        if (command == QStringLiteral("info")) {
            if (!positional.isEmpty() || !outPath.isEmpty())
                return usageError(io, QStringLiteral("info takes no file"));
        } else if (command == QStringLiteral("receive")) {
            if (!positional.isEmpty() || outPath.isEmpty())
                return usageError(io, QStringLiteral("receive takes -o FILE"));
            charger.file = outPath;
        } else {
            if (positional.size() != 1 || !outPath.isEmpty())
                return usageError(io, QStringLiteral("%1 takes one FILE").arg(command));
            charger.file = positional.first();
        }
        if (json)
            return usageError(io, QStringLiteral("--json belongs to dump"));
        return RunChargerCommand(charger, io.out, io.err);
    }
    return usageError(io, QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ApplyApplicationIdentity();
    return run(QCoreApplication::arguments().mid(1));
}
