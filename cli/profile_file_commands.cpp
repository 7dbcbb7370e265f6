/*
 * Carries out two commands on a profile file, both starting with ReadProfileInput, which prints
 * the reason itself when it returns false. RunDump asks only for a readable file and prints what
 * the capsule then holds as one line of JSON. RunConvert asks for a whole valid profile, then
 * settles what to do about characters the target encoding lacks, and only then saves, so each
 * refusal before that leaves the output path alone.
 */
#include "profile_file_commands.h"

#include "capsule.h"
#include "console_messages.h"
#include "json_text.h"
#include "profile_file.h"
#include "profile_input.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace kw {

namespace {

enum ExitCode { kExitOk = 0, kExitFailed = 1 };

// The text comes from the same table and id that CheckProfileInput uses, so dump and the error
// messages give a stop the same wording.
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
    // With Readable, a file that is not recognised or whose reading stopped early is still dumped;
    // "recognition" and "stoppedAt" in the output tell the reader so.
    if (!ReadProfileInput(path, ProfileInputNeed::Readable, capsule, comment, report, err))
        return kExitFailed;

    QJsonArray rows;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    // The row at 0/0 is appended before GetNextPar is asked for another, so the list has at least
    // one row. The pair hi/lo is both the current position and the place where the next one is
    // stored.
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
    // QJsonDocument takes only an object or an array at its top level. That is why a null
    // stoppedAt is written as a literal below and the comment, a plain string, goes through
    // JsonQuoted.
    auto compact = [](const auto &json) { return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)); };

    out << "{\"recognition\": " << report.recognition << ", \"stoppedAt\": "
           << (stoppedAt.isNull() ? QStringLiteral("null") : compact(stoppedAt.toObject()))
           << ", \"ignoredLines\": " << compact(ignored) << ", \"comment\": " << QString::fromUtf8(JsonQuoted(comment))
           << ", \"rows\": " << compact(rows) << "}\n";
    return kExitOk;
}

namespace {

/// The comment's lines with characters that Windows-1252 lacks, "line 2: ★ (U+2605); line 5: …".
QString unencodableLines(const QString &comment)
{
    QStringList lines;
    for (const CommentLineFinding &finding : CommentLineFindings(comment)) {
        // Other kinds of finding are passed over, so an empty result means no unencodable
        // character was found, not that the comment has no findings at all.
        if (finding.problem == CommentLineProblem::Unencodable)
            lines << QStringLiteral("line %1: %2").arg(finding.line).arg(finding.detail);
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace

int RunConvert(const QString &path, const QString &outPath, bool quiet, bool replaceUnencodable, QTextStream &err)
{
    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    if (!ReadProfileInput(path, ProfileInputNeed::WholeProfile, capsule, comment, report, err,
                          QStringLiteral("nothing written")))
        return kExitFailed;
    // Notes, not failures: the file is written as it was read.
    if (!quiet)
        PrintProfileReadNotes(path, report, err);
    // Windows-1252 lacks characters that a UTF-8 file can hold; written, they would become "?" unseen.
    if (const QString lines = unencodableLines(comment); !lines.isEmpty()) {
        // This refusal is printed even with quiet, which holds back notes only.
        if (!replaceUnencodable) {
            err << "kennwerk-cli: the comment of '" << path << "' holds characters that a profile file (Windows-1252) "
                   "cannot hold: " << lines << "; nothing written (--replace-unencodable writes them as \"?\")" << Qt::endl;
            return kExitFailed;
        }
        if (!quiet)
            err << "kennwerk-cli: note: characters of the comment written as \"?\": " << lines << Qt::endl;
        // Replaced only after lines was built from the original comment, so the note can still
        // name the characters that were lost.
        comment = CommentAsEncodable(comment);
    }
    // No answers are set here, so a question raised while saving gets its box's default answer and
    // the command does not wait for input.
    ConsoleMessages messages(err);
    // The device line says which charger wrote the file: converted, it stays as it was read.
    return SaveProfileFile(capsule, comment, outPath, messages, {{path}, {}}, report.deviceLine) ? kExitOk : kExitFailed;
}

} // namespace kw
