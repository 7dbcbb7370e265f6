#include "profile_review_commands.h"

#include "capsule.h"
#include "console_messages.h"
#include "file_arguments.h"
#include "profile_check.h"
#include "profile_comparison.h"
#include "profile_file.h"
#include "string_table.h"

#include <QTextStream>

namespace kw {

namespace {

/// Reads a whole valid profile file; false with the reason on err otherwise. A file whose reading
/// stopped is refused: the rows after the stop would be the defaults, compared or checked as the file's.
bool readWholeProfile(const QString &path, Capsule &capsule, QString &comment, QTextStream &err)
{
    if (const QString problem = InputFileProblem(path); !problem.isEmpty()) {
        err << "kennwerk-cli: " << problem << Qt::endl;
        return false;
    }
    ProfileReadReport report;
    if (LoadProfileFile(capsule, comment, path, &report) != kProfileRecognised) {
        ConsoleMessages(err).ShowMessageByCode(kMsgNotAProfileFile, path);
        return false;
    }
    if (report.stopped()) {
        err << "kennwerk-cli: reading '" << path << "' stopped at line " << report.stoppedAtLine << " ("
            << Language(Language::kEnglish).GetResText(ProfileReadStopTextId(report.stopReason))
            << "); later values were not read" << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int RunDiff(const QString &pathA, const QString &pathB, bool json, QTextStream &out, QTextStream &err)
{
    Capsule a;
    Capsule b;
    QString commentA;
    QString commentB;
    if (!readWholeProfile(pathA, a, commentA, err) || !readWholeProfile(pathB, b, commentB, err))
        return kReviewTrouble;
    const ProfileComparison comparison = CompareProfiles(a, commentA, b, commentB, Language(Language::kEnglish));
    if (json)
        out << QString::fromUtf8(ComparisonJson(comparison));
    else
        out << ComparisonText(comparison, QStringLiteral("A"), QStringLiteral("B"));
    out.flush();
    if (comparison.commentDiffers.value_or(false))
        err << "kennwerk-cli: note: the comments differ (a comment is not sent to the charger)" << Qt::endl;
    return comparison.same() ? kReviewSame : kReviewFound;
}

int RunCheck(const QString &path, bool json, QTextStream &out, QTextStream &err)
{
    Capsule profile;
    QString comment;
    if (!readWholeProfile(path, profile, comment, err))
        return kReviewTrouble;
    const QList<ProfileFinding> findings = CheckProfile(profile, Language(Language::kEnglish));
    out << (json ? QString::fromUtf8(FindingsJson(findings)) : FindingsText(findings));
    out.flush();
    return HasWarnings(findings) ? kReviewFound : kReviewSame;
}

} // namespace kw
