/*
 * Holds the constant records of the charger's properties and finds the one that belongs to an id
 * or an editor. The records stand in three tables: identity rows, general rows and one pattern
 * section that serves all seven sections. FindProperty chooses the table from the id's range and
 * reduces a section id to its offset before searching. The tables are never changed, so the
 * returned pointers stay valid for the whole run and callers must not free them.
 */
#include "property_table.h"

#include <iterator>

namespace kw {

namespace {

using A = PropertyArea;

// Serial number rows 2 and 3 share one caption, as do production rows 4 and 5. No record here
// names an editor or a range, so PropertyRange and PropertyEditorRange give nothing for them.
constexpr PropertyInfo kIdentity[] = {
    {1, "ZLT_Typ_Last_Digit", 9, 1, A::Identity, 2101},
    {2, "ZLT_Ser_Nr_MSB", 0, 1, A::Identity, 2102},
    {3, "ZLT_Ser_Nr_LSB", 23456, 1, A::Identity, 2102},
    {4, "ZLT_Prod_Dat", 5889, 1, A::Identity, 2103},
    {5, "ZLT_Prod_Jahr", 2002, 1, A::Identity, 2103},
    {6, "ZLT_Firmware_Vers", 999, 1, A::Identity, 2104},
};

// Editors: CWNumEdit1 index, shown decimals, step, range. Rows 30/32 and 31/33 share editors 5 and 6
// (Derating and Hysteresis mode).
constexpr PropertyInfo kGeneral[] = {
    {kParNominalVoltage, "Batterie_Nennspannung", 1440, 20, A::General, 1101, "TextUnenn", "V", kHelpGeneral, 0, 1, 1, 12, 600},
    {kParTempCoefficient, "Temp_Koeff_Gasungsspannung", 30, -100, A::General, 1102, "TextTempKoeff", "%/°C", kHelpGeneral, 1, 2, 0.01, -1, 0},
    {kParTempSensors, "Anz_Aktive_Temperatursensoren", 100, 1, A::General, 1104, "TextTempSensoren", "", kHelpGeneral, -1, 1, 1, 0, 0, 0,
     ValueKind::TempSensors},
    {kParReferenceTemp, "Bezugs_Temp_Spannungen", 50, 2, A::General, 1103, "TextRefTemp", "°C", kHelpGeneral, 2, 1, 1, 0, 50},
    {kParMaxMainsCurrent, "Max_Netz_Strom", 320, 20, A::General, 1105, "TextMaxINetz", "A", kHelpGeneral, 4, 1, 1, 0, 50},
    {kParOperationMode, "ZLT_Betriebsart", 0, 1, A::OperationMode, 1121, "TextBetriebsart", "", kHelpOperationMode, -1, 1, 1, 0, 0, 0,
     ValueKind::OperationMode},
    {kParBoosterCurrentOff, "Ext_I_Min_Booster", 120, 20, A::OperationMode, 1125, "TextMinIBoost", "A", kHelpOperationMode, 12, 1, 1, 0, 12},
    {kParBoosterCurrentFull, "Ext_I_Max_Booster", 200, 20, A::OperationMode, 1126, "TextMaxIBoost", "A", kHelpOperationMode, 13, 1, 1, 4, 16},
    {kParReductionMode, "Temp_Reduktions_Art", 0, 1, A::General, 1106, "TextTempRedArt", "", kHelpGeneral, -1, 1, 1, 0, 0, 0,
     ValueKind::ReductionMode},
    {kParDeratingSlope, "Batt_Temp_Derating", 400, -100, A::General, 1109, "TextBatTempDerat", "A/°C", kHelpGeneral, 5, 1, 1, -10, 0},
    {kParDeratingZero, "Temp_Derating_Null", 100, 2, A::General, 1110, "TextBezTempDerat", "°C", kHelpGeneral, 6, 1, 1, 20, 60},
    {kParHysteresisOn, "Batt_Hysterese_Ein", 88, 2, A::General, 1111, "TextBatTempDerat", "°C", kHelpGeneral, 5, 1, 1, 19, 59},
    {kParHysteresisOff, "Batt_Hysterese_Aus", 90, 2, A::General, 1112, "TextBezTempDerat", "°C", kHelpGeneral, 6, 1, 1, 20, 60},
    {kParShutdownTemperature, "Batt_Temp_Ueber", 110, 2, A::Shutdown, 1141, "TextTempUeb", "°C", kHelpShutdown, 7, 1, 1, 0, 70},
    {kParShutdownVoltage, "Batt_Spannung_Ueber", 1800, 20, A::Shutdown, 1142, "TextSpgUeb", "V", kHelpShutdown, 8, 1, 1, 0, 720},
    {kParShutdownCharge, "Batt_Ladung_Mehr_Als", 125, 1, A::Shutdown, 1143, "TextLadUeb", "Ah", kHelpShutdown, 10, 1, 1, 0, 999},
    {kParShutdownTime, "Lade_Zeit_Mehr_Als", 1440, 60, A::Shutdown, 1144, "TextZeitUeb", "h", kHelpShutdown, 11, 1, 1, 0, 999},
    {kParVentilationBit, "CP_Ventilation_Bit", 0, 1, A::Options, 2311, "", "", kHelpNone, -1, 1, 1, 0, 0, 0, ValueKind::OnOff},
};

// These captions are shared by all conditions; the record's condition number tells them apart when
// PropertyCaption fills it in.
constexpr int kTypeText = 4006;
constexpr int kValueText = 4007;
constexpr int kLinkText = 4008;

// The type and the threshold of condition k; the link to the next condition follows them.
#define KW_CONDITION(k)                                                                                \
    {kSecFirstCondition + 3 * ((k) - 1), "Typ_Vorwaerts_Bedingung_" #k, 0, 1, A::Section, kTypeText, "", "",  \
     kHelpConditionTypes, -1, 1, 1, 0, 0, (k), ValueKind::ConditionType},                                       \
    {kSecFirstCondition + 3 * ((k) - 1) + 1, "Wert_Vorwaerts_Bedingung_" #k, 0, 1, A::Section, kValueText, "", \
     "", kHelpConditionTypes, -1, 2, 1, -1e9, 1e9, (k)}

// The ids here are offsets, so a change to one record applies to every section. The editor numbers
// 1 and 2 count separately from those of the general rows. A link follows each condition except
// the fifth, which has no successor, and carries the lower of the two condition numbers it joins.
// The thresholds have no editor number but a very wide range, which PropertyEditorRange narrows to
// what the capsule can hold.
constexpr PropertyInfo kSection[] = {
    {kSecForwardCount, "Anzahl_Vorwaerts_Bedingungen", 0, 1, A::Section, 4002},
    {kSecBackwardCount, "Anzahl_Rueckwaerts_Bedingungen", 0, 1, A::Section, 4003},
    {kSecMaxCurrent, "Max_Lade_Strom", 0, 20, A::Section, 1204, "TextMaxStrom", "A", kHelpSectionLimits, 1, 1, 1, 0, 75},
    {kSecMaxVoltage, "Max_Lade_Spannung", 0, 20, A::Section, 1205, "TextMaxSpg", "V", kHelpSectionLimits, 2, 1, 1, 0, 720},
    {kSecCurrentLed, "I_Status_LED", 1, 1, A::Section, 4004, "", "", kHelpStatusHeads, -1, 1, 1, 0, 0, 0, ValueKind::DigitCode},
    {kSecVoltageLed, "U_Status_LED", 2, 1, A::Section, 4005, "", "", kHelpStatusHeads, -1, 1, 1, 0, 0, 0, ValueKind::DigitCode},
    KW_CONDITION(1),
    {kSecFirstCondition + 2, "Verknuepfung_Vorwaerts_Bed_12", 0, 1, A::Section, kLinkText, "", "", kHelpConditionTypes, -1, 1, 1, 0, 0, 1, ValueKind::ConditionLink},
    KW_CONDITION(2),
    {kSecFirstCondition + 5, "Verknuepfung_Vorwaerts_Bed_23", 0, 1, A::Section, kLinkText, "", "", kHelpConditionTypes, -1, 1, 1, 0, 0, 2, ValueKind::ConditionLink},
    KW_CONDITION(3),
    {kSecFirstCondition + 8, "Verknuepfung_Vorwaerts_Bed_34", 0, 1, A::Section, kLinkText, "", "", kHelpConditionTypes, -1, 1, 1, 0, 0, 3, ValueKind::ConditionLink},
    KW_CONDITION(4),
    {kSecFirstCondition + 11, "Verknuepfung_Vorwaerts_Bed_45", 0, 1, A::Section, kLinkText, "", "", kHelpConditionTypes, -1, 1, 1, 0, 0, 4, ValueKind::ConditionLink},
    KW_CONDITION(5),
};

#undef KW_CONDITION

// The asserts tie the tables to the counts in the header: a row added or removed needs its count
// changed too. They check neither the ids nor the order.
static_assert(std::size(kIdentity) == kIdentityRowCount);
static_assert(std::size(kGeneral) == kGeneralRowCount);
static_assert(std::size(kSection) == kSectionRowCount);

// The ids have gaps, such as 24 and 36 or section offsets 4 and 5, so rows are searched by id and
// not indexed; a gap gives null.
const PropertyInfo *findIn(std::span<const PropertyInfo> rows, int id)
{
    for (const PropertyInfo &p : rows) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

} // namespace

std::span<const PropertyInfo> IdentityProperties() { return kIdentity; }
std::span<const PropertyInfo> GeneralProperties() { return kGeneral; }
std::span<const PropertyInfo> SectionProperties() { return kSection; }

const PropertyInfo *FindProperty(int id)
{
    if (id <= 0)
        return nullptr;
    // The first general record marks the border between the two tables, so it must keep the lowest
    // general id. Ids 7 to 19 are looked for among the identity rows and give null.
    if (id <= kLastGeneralId)
        return id < kGeneral[0].id ? findIn(kIdentity, id) : findIn(kGeneral, id);
    // Id 450 would be the start of section 8; without this check it would find the record for
    // offset 0.
    if (SectionOfId(id) > kSectionCount)
        return nullptr;
    // Id 163 lies in section 2, which starts at 150, so it finds the record with offset 13, the
    // threshold of condition 1.
    return findIn(kSection, SectionOffsetOfId(id));
}

// The first match wins, so rows 30 and 31 must stay ahead of 32 and 33 for editors 5 and 6 to give
// the Derating records. Rows without an editor hold -1, so only an index from 0 on is a meaningful
// question.
const PropertyInfo *GeneralEditorProperty(int editor)
{
    for (const PropertyInfo &p : kGeneral) {
        if (p.editor == editor)
            return &p;
    }
    return nullptr;
}

} // namespace kw
