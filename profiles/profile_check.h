#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kw {

class Capsule;
class Language;
struct ProfileReadReport;

enum class FindingSeverity { Warning, Note };

/// A setting of a profile that contradicts another, a value outside its editor's range, or something the
/// reading of its file found.
struct ProfileFinding
{
    QString rule; ///< "C1".."C7" for contradictions, "R1" for a value outside its editor's range, "L1" and
                  ///< "L2" for what the reading of the file found
    FindingSeverity severity = FindingSeverity::Warning;
    QString text;    ///< in the language asked for
    QList<int> ids;  ///< the properties concerned, the one to change first
    int section = 0; ///< 1..7; 0 for the general settings and for the reading's findings
    int line = 0;    ///< the file's line (1-based) a finding of the reading is about; 0 for the others
};

/// Every finding of profile, in rule order, sections ascending within a rule. All comparisons are
/// made in shown units. A section counts as reached when every section before it has at least one
/// forward condition; the limits of sections that are never reached are not checked against each
/// other (they never act), but their values still have to lie in range.
QList<ProfileFinding> CheckProfile(const Capsule &profile, const Language &lang);

/// The forward conditions of section (1..7) that act: its count, of which at most five act.
int ForwardConditionCount(const Capsule &profile, int section);

/// The last section charging can reach (1..7): section 1 always, each later one when every section
/// before it has at least one forward condition. The profile check, the data sheet and the chart
/// all read "reached" from here.
int LastReachedSection(const Capsule &profile);

/// What the reading of a profile file found, as notes: L1 for each header that is none of a profile
/// file's (the values after it count for the section before it), L2 for an end without a line end (the
/// file may have been cut off). The texts are those of the window's note after loading.
QList<ProfileFinding> ReadingFindings(const ProfileReadReport &report, const Language &lang);

bool HasWarnings(const QList<ProfileFinding> &findings);

/// "warning" or "note", for the command line and its JSON.
QString SeverityName(FindingSeverity severity);

/// One line per finding: "C1 warning: Section 2: the maximum…", "C5 warning: Temperature hysteresis: …";
/// the text names its section.
QString FindingsText(const QList<ProfileFinding> &findings);

/// {"findings": [{"rule", "severity", "section", "ids": [...], "text"}, ...]}; a finding with a line
/// also has "line" after "section".
QByteArray FindingsJson(const QList<ProfileFinding> &findings);

} // namespace kw
