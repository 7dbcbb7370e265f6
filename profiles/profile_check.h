#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kw {

class Capsule;
class Language;

enum class FindingSeverity { Warning, Note };

/// A setting of a profile that contradicts another, or a value outside its editor's range.
struct ProfileFinding
{
    QString rule; ///< "C1".."C7" for contradictions, "R1" for a value outside its editor's range
    FindingSeverity severity = FindingSeverity::Warning;
    QString text;    ///< in the language asked for
    QList<int> ids;  ///< the properties concerned, the one to change first
    int section = 0; ///< 1..7; 0 for the general settings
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

bool HasWarnings(const QList<ProfileFinding> &findings);

/// "warning" or "note", for the command line and its JSON.
QString SeverityName(FindingSeverity severity);

/// One line per finding: "C1 warning: Section 2: the maximum…", "C5 warning: Temperature hysteresis: …";
/// the text names its section.
QString FindingsText(const QList<ProfileFinding> &findings);

/// {"findings": [{"rule", "severity", "section", "ids": [...], "text"}, ...]}
QByteArray FindingsJson(const QList<ProfileFinding> &findings);

} // namespace kw
