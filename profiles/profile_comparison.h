#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace kw {

class Capsule;
class Language;

/// One writable property of two profiles A and B, in shown units (raw / scale).
struct ComparedProperty
{
    int id = 0;
    QString key;
    int section = 0;  ///< 1..7; 0 for the general settings
    QString caption;  ///< as the window shows it, "Section 2: Maximum charging current [A]"
    QString unit;     ///< unit of a; a condition threshold's follows A's condition type
    QString unitB;    ///< unit of b; differs from unit only where B has another condition type
    double a = 0;
    double b = 0;     ///< meaningless when !inB
    QString aText;    ///< a as the technician reads it: a name ("Booster", "#1, #3") or the number in the language's notation
    QString bText;    ///< likewise b; empty when !inB
    bool named = false; ///< the property's values are names (aText/bText are not numbers)
    bool inB = true;  ///< false: B holds no value of its own here (the charger did not give it)
    bool differs = false; ///< the raw values differ; never for a row that is not in B
};

struct ProfileComparison
{
    QList<ComparedProperty> rows; ///< every writable property, in capsule order
    /// Whether the comments differ as profile files hold them (the editor's comment before it is saved
    /// counts as it will be saved); empty when B has no comment (a charger keeps none).
    std::optional<bool> commentDiffers;

    QList<ComparedProperty> differences() const;
    QList<ComparedProperty> notInB() const;
    /// No property differs and every one was compared. The comment does not count: it never reaches
    /// the charger.
    bool same() const;
};

/// Two profiles with their comments (two files, or the editor and a file).
ProfileComparison CompareProfiles(const Capsule &a, const QString &commentA, const Capsule &b, const QString &commentB,
                                  const Language &lang);

/// A profile against what a charger gave: only the rows in rowsOfB came from it and are compared;
/// the others are listed as not in B, never with B's placeholder value.
ProfileComparison CompareWithCharger(const Capsule &a, const Capsule &b, const QSet<int> &rowsOfB, const Language &lang);

/// A shown value as the comparison prints it: shortest exact form, "26.75", "-0.3", "0".
QString ShownNumber(double value);

/// Tab-separated lines, one per property that differs or is not in B, then a summary line for each:
///   KEY \t section N \t LABELA a \t LABELB b \t UNIT \t CAPTION   ("section -" for the general settings;
///   a and b as aText and bText, so names for enumerated values; b followed by its own unit where B has
///   another condition type)
///   KEY \t section N \t LABELA a \t LABELB not read \t UNIT \t CAPTION
/// Empty when the profiles are the same. The comment is not part of it.
QString ComparisonText(const ProfileComparison &comparison, const QString &labelA, const QString &labelB);

/// {"differences": [{"id", "key", "section", "caption", "unit", "a", "b"}, ...], "commentDiffers": bool}
/// with "a" and "b" the shown numbers, "aText" and "bText" the names of enumerated values (only for
/// those), "unitB" in a row where B's unit is another, "commentDiffers" only when both sides have a
/// comment, and "notRead": [{"id", "key", "section", "caption", "unit", "a"}, ...] when rows are not in B.
QByteArray ComparisonJson(const ProfileComparison &comparison);

} // namespace kw
