/*
 * Backs the diff and check commands: profile files are read in, passed to the comparison or the
 * rule check, and the answer is printed as text or JSON. Answers go to out while notes go to err,
 * so a script can parse out alone. Both functions return a ReviewExitCode and leave with
 * kReviewTrouble before anything is written to out when a profile can't be read.
 */
#include "profile_review_commands.h"

#include "capsule.h"
#include "profile_check.h"
#include "profile_comparison.h"
#include "profile_input.h"
#include "string_table.h"

#include <QTextStream>

namespace kw {

int RunDiff(const QString &pathA, const QString &pathB, bool json, bool quiet, QTextStream &out, QTextStream &err)
{
    Capsule a;
    Capsule b;
    QString commentA;
    QString commentB;
    ProfileReadReport reportA;
    ProfileReadReport reportB;
    // The || stops at the first failure: when A can't be read, B is not tried.
    if (!ReadProfileInput(pathA, ProfileInputNeed::WholeProfile, a, commentA, reportA, err)
        || !ReadProfileInput(pathB, ProfileInputNeed::WholeProfile, b, commentB, reportB, err))
        return kReviewTrouble;
    if (!quiet) {
        PrintProfileReadNotes(pathA, reportA, err);
        PrintProfileReadNotes(pathB, reportB, err);
    }
    const ProfileComparison comparison = CompareProfiles(a, commentA, b, commentB, Language(Language::kEnglish));
    if (json)
        out << QString::fromUtf8(ComparisonJson(comparison));
    else
        out << ComparisonText(comparison, QStringLiteral("A"), QStringLiteral("B"));
    // Flushed before the note is written to err, so that on a shared terminal the note follows the
    // answer.
    out.flush();
    // An unset commentDiffers counts as no difference, so no note is printed for it.
    if (comparison.commentDiffers.value_or(false) && !quiet)
        err << "kennwerk-cli: note: the comments differ (a comment is not sent to the charger)" << Qt::endl;
    return comparison.same() ? kReviewSame : kReviewFound;
}

int RunCheck(const QString &path, bool json, QTextStream &out, QTextStream &err)
{
    Capsule profile;
    QString comment;
    ProfileReadReport report;
    if (!ReadProfileInput(path, ProfileInputNeed::WholeProfile, profile, comment, report, err))
        return kReviewTrouble;
    const Language english(Language::kEnglish);
    // How the file was read comes first: a header not understood moves values, which the rules then judge.
    const QList<ProfileFinding> findings = ReadingFindings(report, english) + CheckProfile(profile, english);
    out << (json ? QString::fromUtf8(FindingsJson(findings)) : FindingsText(findings));
    out.flush();
    return HasWarnings(findings) ? kReviewFound : kReviewSame;
}

} // namespace kw
