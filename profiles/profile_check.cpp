/*
 * Compares the settings of a charging profile with each other and with their editors' ranges, and
 * turns the contradictions into findings that can be printed as text or JSON. CheckProfile builds
 * a short-lived Checker, which first works out which sections charging can reach and then runs its
 * rules one after another, each appending to one shared list. Values come from the capsule through
 * ProfileValues, mostly in shown units. ReadingFindings makes findings of the same type from a
 * file's read report, so the formatting functions at the end serve both sources.
 */
#include "profile_check.h"

#include "capsule.h"
#include "file_errors.h"
#include "json_text.h"
#include "profile_file.h"
#include "property_labels.h"
#include "property_table.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

#include <algorithm>

namespace kw {

namespace {

// Ids of message texts in the language's string table. The order of the arg() calls at each use
// has to match the numbered places in these texts, so changing one side means changing the other.
constexpr int kTextVoltageAtShutdown = 4450;
constexpr int kTextVoltageNeverReached = 4451;
constexpr int kTextCurrentMetAtOnce = 4452;
constexpr int kTextTemperatureConditionNoSensor = 4453;
constexpr int kTextDeratingNoSensor = 4454;
constexpr int kTextHysteresisNoSensor = 4455;
constexpr int kTextHysteresisInverted = 4456;
constexpr int kTextVoltageBelowNominal = 4457;
constexpr int kTextSectionNotReached = 4458;
constexpr int kTextOutOfRange = 4459;
// The window's notes after loading a file say the same.
constexpr int kTextUnknownHeader = 4800;
constexpr int kTextCutOff = 4801;

/// Reads a profile in shown units, by property id.
class ProfileValues
{
public:
    // Keeps only a reference, so the capsule has to outlive this object.
    explicit ProfileValues(const Capsule &capsule) : m_capsule(capsule) {}

    // A property id packs two bytes, and the capsule is addressed by the high and the low one
    // separately.
    std::int32_t raw(int id) const { return m_capsule.GetDataFromCapsule(HiByte(id), LoByte(id)); }
    double shown(int id) const { return PropertyShown(m_capsule, id); }
    int conditionCount(int section) const { return ForwardConditionCount(m_capsule, section); }
    // Any mode other than 0 counts as hysteresis; 0 means the reduction by slope.
    bool hysteresis() const { return raw(kParReductionMode) != 0; }

private:
    const Capsule &m_capsule;
};

// Made for a single run: findings pile up in m_findings, so a second run() on the same object
// would return the first ones again.
class Checker
{
public:
    Checker(const Capsule &capsule, const Language &lang)
        : m_capsule(capsule), m_values(capsule), m_lang(lang),
          m_locale(LocaleOf(lang))
    {
        // Worked out once so that all rules agree on what is reached. The reached sections always
        // form an unbroken block from 1: with last = 3, entries 1 to 3 are true and the rest
        // false.
        const int last = LastReachedSection(capsule);
        for (int s = 1; s <= kSectionCount; ++s)
            m_reached[s] = s <= last;
    }

    QList<ProfileFinding> run()
    {
        // The call order is the order of the findings, which the header promises to be by rule.
        checkVoltageAtShutdown();
        checkConditionThresholds(kCondVoltageAbove, "C2");
        checkConditionThresholds(kCondCurrentBelow, "C3");
        checkTemperatureWithoutSensor();
        checkHysteresisOrder();
        checkVoltageBelowNominal();
        checkUnreachedSections();
        checkRanges();
        return m_findings;
    }

private:
    QString number(double value) const { return FormatNumber(value, NumberFormat::shortest(), m_locale); }
    QString text(int id) const { return m_lang.GetResText(id); }
    void add(const char *rule, int section, QList<int> ids, const QString &text,
             FindingSeverity severity = FindingSeverity::Warning)
    {
        // ids is moved, so it must not be used after this line.
        m_findings << ProfileFinding{QString::fromLatin1(rule), severity, text, std::move(ids), section};
    }

    void checkVoltageAtShutdown()
    {
        const double shutdown = m_values.shown(kParShutdownVoltage);
        for (int s = 1; s <= kSectionCount; ++s) {
            const int maxVoltage = SectionBaseId(s) + kSecMaxVoltage;
            // Equality counts as well: a section limit of 60 V with a shutdown voltage of 60 V is
            // reported, one of 59.9 V is not.
            if (m_reached[s] && m_values.shown(maxVoltage) >= shutdown) {
                add("C1", s, {maxVoltage, kParShutdownVoltage},
                    text(kTextVoltageAtShutdown).arg(s).arg(number(m_values.shown(maxVoltage)), number(shutdown)));
            }
        }
    }

    /// C2: a voltage that must rise above the section's own limit; C3: a current that must fall below
    /// a value it never exceeds.
    void checkConditionThresholds(CondTypeCode type, const char *rule)
    {
        const bool voltage = type == kCondVoltageAbove;
        for (int s = 1; s <= kSectionCount; ++s) {
            if (!m_reached[s])
                continue;
            // The condition is held against the section's own limit of the same quantity, voltage
            // for C2 and current for C3.
            const int limitId = SectionBaseId(s) + (voltage ? kSecMaxVoltage : kSecMaxCurrent);
            const double limit = m_values.shown(limitId);
            for (int k = 1; k <= m_values.conditionCount(s); ++k) {
                const int typeId = ConditionTypeId(s, k);
                // The threshold's id directly follows the type's id. A threshold equal to the
                // limit is reported: with a limit of 57.6 V, "U > 57.6 V" can never come true,
                // while 57.5 V passes.
                if (m_values.raw(typeId) != type || m_values.shown(typeId + 1) < limit)
                    continue;
                add(rule, s, {typeId + 1, limitId},
                    text(voltage ? kTextVoltageNeverReached : kTextCurrentMetAtOnce)
                        .arg(s)
                        .arg(k)
                        .arg(number(m_values.shown(typeId + 1)), number(limit)));
            }
        }
    }

    void checkTemperatureWithoutSensor()
    {
        if (m_values.raw(kParTempSensors) != 0)
            return;
        // Only the reduction mode in use can be at fault, so at most one of these two general
        // findings appears.
        if (m_values.hysteresis())
            add("C4", 0, {kParTempSensors, kParReductionMode}, text(kTextHysteresisNoSensor));
        else if (m_values.raw(kParDeratingSlope) != 0) // a slope of 0 reduces nothing
            add("C4", 0, {kParTempSensors, kParDeratingSlope}, text(kTextDeratingNoSensor));
        // Looks at every section, reached or not, unlike the rules on limits.
        for (int s = 1; s <= kSectionCount; ++s) {
            for (int k = 1; k <= m_values.conditionCount(s); ++k) {
                const int typeId = ConditionTypeId(s, k);
                const std::int32_t type = m_values.raw(typeId);
                if (type == kCondTemperatureAbove || type == kCondTemperatureRiseAbove)
                    add("C4", s, {typeId, kParTempSensors}, text(kTextTemperatureConditionNoSensor).arg(s).arg(k));
            }
        }
    }

    void checkHysteresisOrder()
    {
        const double on = m_values.shown(kParHysteresisOn);
        const double off = m_values.shown(kParHysteresisOff);
        // The on value has to lie strictly below the off value; equal values are reported too. In
        // the other mode neither value is used, so nothing is compared.
        if (m_values.hysteresis() && on >= off)
            add("C5", 0, {kParHysteresisOn, kParHysteresisOff}, text(kTextHysteresisInverted).arg(number(on), number(off)));
    }

    void checkVoltageBelowNominal()
    {
        const double nominal = m_values.shown(kParNominalVoltage);
        for (int s = 1; s <= kSectionCount; ++s) {
            const int maxVoltage = SectionBaseId(s) + kSecMaxVoltage;
            // Strictly below: a limit equal to the nominal voltage passes.
            if (m_reached[s] && m_values.shown(maxVoltage) < nominal) {
                add("C6", s, {maxVoltage, kParNominalVoltage},
                    text(kTextVoltageBelowNominal).arg(s).arg(number(m_values.shown(maxVoltage)), number(nominal)));
            }
        }
    }

    /// A section left at its built-in values is simply unused; one that was set up but is never
    /// reached is worth a note.
    void checkUnreachedSections()
    {
        // Finds the last reached section again from m_reached. Testing stop first keeps the index
        // stop + 1 inside the array.
        int stop = 1;
        while (stop < kSectionCount && m_reached[stop + 1])
            ++stop;
        for (int s = stop + 1; s <= kSectionCount; ++s) {
            if (!isSetUp(s))
                continue;
            // The id named is the forward count of the section where charging stops, since that is
            // what keeps the later ones out of reach. If section 3 has no forward conditions, a
            // set-up section 5 points to section 3's count.
            add("C7", s, {SectionBaseId(stop) + kSecForwardCount}, text(kTextSectionNotReached).arg(s).arg(stop),
                FindingSeverity::Note);
        }
    }

    bool isSetUp(int section) const
    {
        // Section properties hold offsets, which become full ids once the section's base is added.
        // Raw values are compared, so one differing property is enough and no rounding of shown
        // values plays a part.
        for (const PropertyInfo &p : SectionProperties()) {
            if (m_values.raw(SectionBaseId(section) + p.id) != p.defaultRaw)
                return true;
        }
        return false;
    }

    /// Values an editor would not take. Only the rows of the temperature reduction in use are shown,
    /// so only they are checked.
    void checkRanges()
    {
        // Lists the rows of the mode not in use, which are the ones to skip.
        const QList<int> hidden = m_values.hysteresis() ? QList<int>{kParDeratingSlope, kParDeratingZero}
                                                         : QList<int>{kParHysteresisOn, kParHysteresisOff};
        for (const PropertyInfo &p : GeneralProperties()) {
            if (!hidden.contains(p.id))
                checkRange(p.id);
        }
        for (int s = 1; s <= kSectionCount; ++s) {
            for (const PropertyInfo &p : SectionProperties())
                checkRange(SectionBaseId(s) + p.id);
        }
    }

    void checkRange(int id)
    {
        const std::optional<ShownRange> range = PropertyRange(id);
        const double value = m_values.shown(id);
        // A property without a range accepts any value.
        if (!range || range->contains(value))
            return;
        const QString unit = PropertyUnit(m_capsule, id);
        auto withUnit = [&](double v) { return FormatNumberWithUnit(v, unit, NumberFormat::shortest(), m_locale); };
        // One arg() call with all four strings fills the places in a single pass, so a percent
        // sign in a caption or unit is not taken for a place. The minimum goes without its unit
        // because the maximum carries it.
        add("R1", SectionOfId(id), {id},
            text(kTextOutOfRange)
                .arg(PropertyCaption(m_lang, id), withUnit(value), number(range->minimum), withUnit(range->maximum)));
    }

    const Capsule &m_capsule;
    ProfileValues m_values;
    const Language &m_lang;
    QLocale m_locale;
    // One entry more than there are sections, so that section numbers index it directly; entry 0
    // stays false.
    bool m_reached[kSectionCount + 1] = {};
    QList<ProfileFinding> m_findings;
};

} // namespace

int ForwardConditionCount(const Capsule &profile, int section)
{
    const int id = SectionBaseId(section) + kSecForwardCount;
    // Caps the count only from above, so a stored 9 yields 5 and loops over the conditions stay
    // within the section's own properties.
    return std::min(profile.GetDataFromCapsule(HiByte(id), LoByte(id)), kConditionsPerSection);
}

int LastReachedSection(const Capsule &profile)
{
    // Section 1 is where charging starts; each later one is reached only through the forward
    // conditions of the one before it.
    int last = 1;
    // The section that ends the loop is itself reached: forward counts of 2, 1 and 0 give 3. The
    // last section's own count is never read, as nothing follows it.
    while (last < kSectionCount && ForwardConditionCount(profile, last) > 0)
        ++last;
    return last;
}

QList<ProfileFinding> CheckProfile(const Capsule &profile, const Language &lang)
{
    return Checker(profile, lang).run();
}

QList<ProfileFinding> ReadingFindings(const ProfileReadReport &report, const Language &lang)
{
    QList<ProfileFinding> findings;
    for (const ProfileIgnoredLine &header : report.unknownHeaders) {
        // The header's text is inserted last, so that a "%1" typed in the file is not replaced by
        // a later arg(). The closing values are no ids, section 0 and the file's line.
        findings << ProfileFinding{QStringLiteral("L1"), FindingSeverity::Note,
                                   lang.GetResText(kTextUnknownHeader).arg(header.number).arg(header.text.trimmed()),
                                   {}, 0, header.number};
    }
    if (report.cutOff)
        findings << ProfileFinding{QStringLiteral("L2"), FindingSeverity::Note, lang.GetResText(kTextCutOff), {}, 0, 0};
    // What a send of this file would take from the built-in defaults instead (send and station refuse it).
    if (const QString coverage = ProfileCoverageText(report, lang); !coverage.isEmpty())
        findings << ProfileFinding{QStringLiteral("L3"), FindingSeverity::Note, coverage, {}, 0, 0};
    // Line numbers start at 1, so 0 means that no value line was cut. L3 can therefore appear
    // twice, once for coverage and once for this line.
    if (report.cutValueLine > 0)
        findings << ProfileFinding{QStringLiteral("L3"), FindingSeverity::Note, CutValueLineText(report, lang), {}, 0, report.cutValueLine};
    for (const PassedOverSetting &setting : report.passedOverSettings) {
        findings << ProfileFinding{QStringLiteral("L4"), FindingSeverity::Note, PassedOverSettingText(setting, lang), {}, 0,
                                   setting.number};
    }
    return findings;
}

bool HasWarnings(const QList<ProfileFinding> &findings)
{
    // Notes alone, or an empty list, give false.
    return std::any_of(findings.begin(), findings.end(),
                       [](const ProfileFinding &f) { return f.severity == FindingSeverity::Warning; });
}

QString SeverityName(FindingSeverity severity)
{
    // Fixed English words, independent of the chosen language, so that output read by other
    // programs stays the same.
    return severity == FindingSeverity::Warning ? QStringLiteral("warning") : QStringLiteral("note");
}

// Every finding ends with a line feed; no findings give an empty string.
QString FindingsText(const QList<ProfileFinding> &findings)
{
    QString text;
    for (const ProfileFinding &f : findings) {
        // The text names the section it is about itself.
        text += f.rule + QLatin1Char(' ') + SeverityName(f.severity) + QStringLiteral(": ") + f.text + QLatin1Char('\n');
    }
    return text;
}

QByteArray FindingsJson(const QList<ProfileFinding> &findings)
{
    QByteArrayList items;
    for (const ProfileFinding &f : findings) {
        QByteArrayList ids;
        // Ids are written as bare JSON numbers, in the order of the finding's list.
        for (int id : f.ids)
            ids << QByteArray::number(id);
        // JsonQuoted supplies the quotation marks around its text, which is why none are written
        // here. The "line" key is left out entirely when the finding has no line.
        items << "{\"rule\": " + JsonQuoted(f.rule) + ", \"severity\": " + JsonQuoted(SeverityName(f.severity))
                     + ", \"section\": " + QByteArray::number(f.section)
                     + (f.line > 0 ? ", \"line\": " + QByteArray::number(f.line) : QByteArray()) + ", \"ids\": [" + ids.join(", ")
                     + "], \"text\": " + JsonQuoted(f.text) + '}';
    }
    // Joining puts commas only between items, so an empty list still gives valid JSON with an
    // empty array.
    return "{\"findings\": [" + items.join(", ") + "]}\n";
}

} // namespace kw
