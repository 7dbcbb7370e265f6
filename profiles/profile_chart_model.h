#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace kw {

class Capsule;
class Language;

/// A shown value with its unit, and the text a chart writes for it ("57,6 V" in German).
struct ChartValue
{
    double value = 0; ///< shown value (raw / scale)
    QString unit;
    QString text;     ///< number in the language's notation, a space and the unit
};

/// One reached section of the charging sequence.
struct ChartSection
{
    int number = 0; ///< 1..7
    QString name;   ///< "Section 1"
    ChartValue current; ///< maximum charging current, A
    ChartValue voltage; ///< maximum charging voltage, V
    /// The forward conditions that end the section, one term a line; every line after the first
    /// starts with the link that joins it to the one before ("OR t > 90 min"). Empty for a section
    /// without forward conditions.
    QStringList exitTerms;
    /// exitTerms on one line: "U > 57.6 V OR t > 90 min".
    QString exitLabel;
};

/// What the profile chart draws, read from a capsule in a language: the sections charging can reach
/// (from section 1 up to the first one without forward conditions, which is drawn as the last), or a
/// note in place of the sections when the operation mode is Booster or CAN.
struct ProfileChartModel
{
    bool sectionsApply = true; ///< false in Booster and CAN mode: the charger does not use the sections
    QString note;              ///< says why there are no sections; empty while they apply
    QList<ChartSection> sections;
    QString currentAxis;       ///< "Max. charging current [A]"
    QString voltageAxis;       ///< "Max. charging voltage [V]"
    QString lastSectionNote;   ///< written under the last section when it has no forward condition
    QLocale locale;            ///< the language's number notation, for the axes

    /// The largest current and voltage of the sections; 0 without sections.
    double largestCurrent() const;
    double largestVoltage() const;
};

ProfileChartModel BuildProfileChartModel(const Capsule &profile, const Language &lang);

/// A condition term as the chart writes it: "U > 57.6 V", "t > 90 min", "DI3 = 1" (type code and the
/// shown threshold with its unit); an unknown code as "type 99: 3".
QString ConditionTermText(int typeCode, double threshold, const QString &unit, const Language &lang);

} // namespace kw
