#include "profile_file_commands.h"

#include "capsule.h"
#include "console_messages.h"
#include "json_text.h"
#include "profile_file.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace kw {

namespace {

enum ExitCode { kExitOk = 0, kExitFailed = 1 };

/// Why a profile file could not be read, for the terminal.
QString problemText(ProfileFileProblem problem)
{
    switch (problem) {
    case ProfileFileProblem::None:
        break;
    case ProfileFileProblem::NotFound:
        return QStringLiteral("not found");
    case ProfileFileProblem::IsFolder:
        return QStringLiteral("is a folder");
    case ProfileFileProblem::NotRegularFile:
        return QStringLiteral("is not a regular file");
    case ProfileFileProblem::NoPermission:
        return QStringLiteral("cannot be read (no permission)");
    case ProfileFileProblem::TooLarge:
        return QStringLiteral("is larger than %1 bytes (a profile file is about 5 kB)").arg(kProfileMaxFileBytes);
    case ProfileFileProblem::ReadFailed:
        return QStringLiteral("cannot be read");
    }
    return {};
}

/// Reads the profile file at path; false (with a message) when the file itself cannot be read, since
/// LoadProfileFile alone would quietly give the defaults.
bool readProfile(QTextStream &err, const QString &path, Capsule &capsule, QString &comment, ProfileReadReport &report)
{
    LoadProfileFile(capsule, comment, path, &report);
    if (report.fileProblem == ProfileFileProblem::None)
        return true;
    err << "kennwerk-cli: '" << path << "' " << problemText(report.fileProblem) << Qt::endl;
    return false;
}

QString stopReasonText(const ProfileReadReport &report)
{
    return Language(Language::kEnglish).GetResText(ProfileReadStopTextId(report.stopReason));
}

} // namespace

int RunDump(const QString &path, QTextStream &out, QTextStream &err)
{
    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    if (!readProfile(err, path, capsule, comment, report))
        return kExitFailed;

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
    const QJsonValue stoppedAt = report.stopped() ? QJsonValue(QJsonObject{{QStringLiteral("line"), report.stoppedAtLine},
                                                                          {QStringLiteral("reason"), stopReasonText(report)}})
                                                  : QJsonValue(QJsonValue::Null);
    QJsonArray ignored;
    for (const ProfileIgnoredLine &line : report.ignoredLines)
        ignored.append(QJsonObject{{QStringLiteral("line"), line.number}, {QStringLiteral("text"), line.text}});
    auto compact = [](const auto &json) { return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)); };

    out << "{\"recognition\": " << report.recognition << ", \"stoppedAt\": "
           << (stoppedAt.isNull() ? QStringLiteral("null") : compact(stoppedAt.toObject()))
           << ", \"ignoredLines\": " << compact(ignored) << ", \"comment\": " << QString::fromUtf8(JsonQuoted(comment))
           << ", \"rows\": " << compact(rows) << "}\n";
    return kExitOk;
}

int RunConvert(const QString &path, const QString &outPath, QTextStream &err)
{
    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    if (!readProfile(err, path, capsule, comment, report))
        return kExitFailed;
    ConsoleMessages messages(err);
    if (report.recognition != kProfileRecognised) {
        messages.ShowMessageByCode(kMsgNotAProfileFile, path);
        return kExitFailed;
    }
    // What follows the stop was never read; written out, the defaults would pass for the file's values.
    if (report.stopped()) {
        err << "kennwerk-cli: reading '" << path << "' stopped at line " << report.stoppedAtLine << " ("
               << stopReasonText(report) << "); later values were not read, nothing written" << Qt::endl;
        return kExitFailed;
    }
    return SaveProfileFile(capsule, comment, outPath, messages, {{path}, {}}) ? kExitOk : kExitFailed;
}

} // namespace kw
