/*
 * Prepares a profile for drawing as a chart, with all texts already worded, so that the drawing
 * needs no access to the capsule. BuildProfileChartModel sets axis titles and locale first, then
 * either stops with a note, when the operation mode is not 0, or walks the sections up to the last
 * reached one. For each section it collects current, voltage and the conditions that end it, which
 * ConditionTermText words one by one. The largest values are computed from the finished sections
 * on request.
 */
#include "profile_chart_model.h"

#include "capsule.h"
#include "profile_check.h"
#include "property_labels.h"
#include "property_table.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace kw {

namespace {

constexpr int kTextOr = 1207;
constexpr int kTextAnd = 1208;

constexpr int kTextModeNote = 4474;
constexpr int kTextCurrentAxis = 4480;
constexpr int kTextVoltageAxis = 4481;
constexpr int kTextSectionName = 4482;
constexpr int kTextNoForwardCondition = 4483;
constexpr int kTextUnknownType = 4494;

/// Short form of each condition type, "U > %1" with %1 the threshold and its unit.
struct TermText
{
    int code;
    int textId;
};

// Searched by code, so the order of entries is free. A condition type without an entry is shown
// with the text for unknown types.
constexpr TermText kTermTexts[] = {
    {kCondVoltageAbove, 4484},       {kCondVoltageRiseBelow, 4485},     {kCondTemperatureAbove, 4486},
    {kCondTemperatureRiseAbove, 4487}, {kCondCurrentBelow, 4488},       {kCondSectionTimeAbove, 4489},
    {kCondSectionChargeAbove, 4490}, {kCondRelativeChargeAbove, 4491}, {kCondInputDI3, 4492},
    {kCondInputDI4, 4493},
};

QString valueText(double value, const QString &unit, const QLocale &locale)
{
    // Fifteen significant digits are what a double keeps of any decimal number, so
    // 0.30000000000000004 shows as 0.3.
    return FormatNumberWithUnit(value, unit, NumberFormat::significant(15), locale);
}

ChartValue chartValue(const Capsule &profile, int id, const QLocale &locale)
{
    ChartValue v;
    v.value = PropertyShown(profile, id);
    v.unit = PropertyUnit(profile, id);
    v.text = valueText(v.value, v.unit, locale);
    return v;
}

QString axisText(const Language &lang, int textId, const QString &unit)
{
    return QStringLiteral("%1 [%2]").arg(lang.GetResText(textId), unit);
}

} // namespace

double ProfileChartModel::largestCurrent() const
{
    // Starting from 0 means a model without sections gives 0, so a caller that scales by this
    // value must allow for that.
    double largest = 0;
    for (const ChartSection &s : sections)
        largest = std::max(largest, s.current.value);
    return largest;
}

double ProfileChartModel::largestVoltage() const
{
    double largest = 0;
    for (const ChartSection &s : sections)
        largest = std::max(largest, s.voltage.value);
    return largest;
}

QString ConditionTermText(int typeCode, double threshold, const QString &unit, const Language &lang)
{
    const QString value = valueText(threshold, unit, LocaleOf(lang));
    const auto term = std::find_if(std::begin(kTermTexts), std::end(kTermTexts),
                                   [typeCode](const TermText &t) { return t.code == typeCode; });
    // An unknown type still yields a term, with its number and threshold, so the condition does
    // not vanish from the chart.
    if (term == std::end(kTermTexts))
        return lang.GetResText(kTextUnknownType).arg(typeCode).arg(value);
    return lang.GetResText(term->textId).arg(value);
}

ProfileChartModel BuildProfileChartModel(const Capsule &profile, const Language &lang)
{
    const QLocale locale = LocaleOf(lang);
    ProfileChartModel model;
    // One axis serves all sections, so its unit is read from section 1. This happens before the
    // mode check, so the titles are set even in a model without sections.
    model.currentAxis = axisText(lang, kTextCurrentAxis, PropertyUnit(profile, SectionBaseId(1) + kSecMaxCurrent));
    model.voltageAxis = axisText(lang, kTextVoltageAxis, PropertyUnit(profile, SectionBaseId(1) + kSecMaxVoltage));
    model.lastSectionNote = lang.GetResText(kTextNoForwardCondition);
    model.locale = locale;

    const std::int32_t mode = profile.GetDataFromCapsule(HiByte(kParOperationMode), LoByte(kParOperationMode));
    if (mode != 0) {
        model.sectionsApply = false;
        // As the operation panel shows it: 1 is Booster and everything above it CAN.
        model.note = lang.GetResText(kTextModeNote)
                         .arg(EnumeratedValueText(ValueKind::OperationMode, MinVal<std::int32_t>(mode, 2), lang));
        return model;
    }

    // Sections beyond the last reached one are left out, even if they hold values.
    const int last = LastReachedSection(profile);
    for (int s = 1; s <= last; ++s) {
        const int base = SectionBaseId(s);
        ChartSection section;
        section.number = s;
        section.name = lang.GetResText(kTextSectionName).arg(s);
        section.current = chartValue(profile, base + kSecMaxCurrent, locale);
        section.voltage = chartValue(profile, base + kSecMaxVoltage, locale);
        const int count = ForwardConditionCount(profile, s);
        for (int k = 1; k <= count; ++k) {
            // The rows lie side by side: the type at typeId, its threshold at typeId + 1 and, from
            // the second condition on, the link to the condition before at typeId - 1. A change to
            // that row order breaks the offsets used below.
            const int typeId = ConditionTypeId(s, k);
            const std::int32_t type = profile.GetDataFromCapsule(HiByte(typeId), LoByte(typeId));
            QString term = ConditionTermText(type, PropertyShown(profile, typeId + 1), PropertyUnit(profile, typeId + 1), lang);
            if (k > 1) {
                // The link row after condition k - 1 joins it to condition k: 0 is OR, anything else AND.
                const std::int32_t link = profile.GetDataFromCapsule(HiByte(typeId - 1), LoByte(typeId - 1));
                term = lang.GetResText(link == 0 ? kTextOr : kTextAnd) + QLatin1Char(' ') + term;
            }
            section.exitTerms << term;
        }
        // The terms from the second on already begin with their link word, so a blank is enough to
        // join them. Without conditions the label stays empty; lastSectionNote has the wording for
        // that case.
        section.exitLabel = section.exitTerms.join(QLatin1Char(' '));
        model.sections << section;
    }
    return model;
}

} // namespace kw
