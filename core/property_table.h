#pragma once

#include <cstdint>
#include <span>

namespace kw {

/// Property identifiers the program addresses by name.
enum PropertyId : int {
    kParRoot = 0,
    kParTypeLastDigit = 1,
    kParSerialMsb = 2,
    kParSerialLsb = 3,
    kParProductionDate = 4,
    kParProductionYear = 5,
    kParFirmwareVersion = 6,
    kParNominalVoltage = 20,
    kParTempCoefficient = 21,
    kParTempSensors = 22,
    kParReferenceTemp = 23,
    kParMaxMainsCurrent = 25,
    kParOperationMode = 26,
    kParBoosterCurrentOff = 27,
    kParBoosterCurrentFull = 28,
    kParReductionMode = 29,
    kParDeratingSlope = 30,
    kParDeratingZero = 31,
    kParHysteresisOn = 32,
    kParHysteresisOff = 33,
    kParShutdownTemperature = 34,
    kParShutdownVoltage = 35,
    kParShutdownCharge = 37,
    kParShutdownTime = 38,
    kParVentilationBit = 39,
};

/// The layout of the property identifiers: general rows below the first section, then seven
/// sections of 50 identifiers each.
inline constexpr int kSectionCount = 7;
inline constexpr int kConditionsPerSection = 5;
inline constexpr int kSectionStride = 50;
inline constexpr int kLastGeneralId = 99;

/// Section s (1..7) has its rows at SectionBaseId(s) + offset.
constexpr int SectionBaseId(int section) { return kSectionStride * section + 50; }
/// The section (1..7) an identifier belongs to; 0 for the identity and general rows.
constexpr int SectionOfId(int id) { return id <= kLastGeneralId ? 0 : (id - SectionBaseId(1)) / kSectionStride + 1; }
/// The offset of a section row within its section; the identifier itself for other rows.
constexpr int SectionOffsetOfId(int id) { return id <= kLastGeneralId ? id : id - SectionBaseId(SectionOfId(id)); }

enum SectionOffset : int {
    kSecForwardCount = 0,
    kSecBackwardCount = 1,
    kSecMaxCurrent = 2,
    kSecMaxVoltage = 3,
    kSecCurrentLed = 6,
    kSecVoltageLed = 7,
    kSecFirstCondition = 12, ///< type of condition k (0..4) at 12 + 3k, value at 13 + 3k, link to k+1 at 14 + 3k
    kSecLastCondition = kSecFirstCondition + 3 * kConditionsPerSection - 2, ///< value of condition 5
};

/// Offsets of the rows of forward condition k (1..5) within a section.
constexpr int ConditionTypeOffset(int k) { return kSecFirstCondition + 3 * (k - 1); }
constexpr int ConditionValueOffset(int k) { return ConditionTypeOffset(k) + 1; }
/// The link of condition k to condition k + 1 (k 1..4).
constexpr int ConditionLinkOffset(int k) { return ConditionTypeOffset(k) + 2; }
/// The identifier of the type row of condition k (1..5) of section (1..7).
constexpr int ConditionTypeId(int section, int k) { return SectionBaseId(section) + ConditionTypeOffset(k); }

/// How a property's value reads for a user: a number, or one of a set of named values.
enum class ValueKind {
    Number,        ///< raw / scale, in the record's unit
    DigitCode,     ///< decimal digits, one per item (status-LED codes)
    OperationMode, ///< 0 Auto, 1 Booster, 2 CAN
    ReductionMode, ///< 0 Derating, 1 Hysteresis
    TempSensors,   ///< one digit 0/1 per sensor, "#1" the hundreds
    OnOff,         ///< 0 off, 1 on
    ConditionType, ///< a code of the condition-type table, 0 for none
    ConditionLink, ///< 0 OR, anything else AND
};

/// Where the window shows a property.
enum class PropertyArea { Identity, General, OperationMode, Shutdown, Options, Section };

/// Help topics of the window's areas (context numbers of the help pages).
enum HelpTopic : int {
    kHelpNone = 0,
    kHelpGeneral = 100,
    kHelpOperationMode = 170,
    kHelpShutdown = 200,
    kHelpSections = 300,
    kHelpSectionLimits = 320,
    kHelpStatusHeads = 330,
    kHelpConditionTypes = 350,
};

/// Everything the program knows of one property, in one record: the capsule's default row, the
/// caption and unit the window shows, and its numeric editor. Section rows are one record per row of
/// a section; their id is the offset within the section.
struct PropertyInfo
{
    int id;                  ///< identifier, or offset within a section
    const char *key;         ///< key in profile files and the capsule
    std::int32_t defaultRaw; ///< built-in raw value
    std::int16_t scale;      ///< shown value = raw / scale
    PropertyArea area;
    int captionText = 0;           ///< string-table id of its caption (0: none); %1/%2 = condition numbers
    const char *captionName = "";  ///< objectName of the caption box in the window, "" for none
    const char *unit = "";         ///< unit of the shown value
    int helpTopic = kHelpNone;
    int editor = -1;               ///< CWNumEdit1 index (general areas) or num1 index (section); -1: none
    int decimals = 1;              ///< shown decimals of the editor
    double step = 1;               ///< the editor's step
    double minimum = 0;            ///< the editor's range
    double maximum = 0;
    int condition = 0;             ///< condition number 1..5 for condition rows, 0 otherwise
    ValueKind kind = ValueKind::Number;

    bool hasEditor() const { return editor >= 0; }
};

inline constexpr int kIdentityRowCount = 6;
inline constexpr int kGeneralRowCount = 18;
inline constexpr int kSectionRowCount = 20;

/// The identity rows 1..6, read-only, in capsule order.
std::span<const PropertyInfo> IdentityProperties();
/// The general rows 20..39 in capsule order.
std::span<const PropertyInfo> GeneralProperties();
/// The rows of one section (ids are offsets), in capsule order.
std::span<const PropertyInfo> SectionProperties();
/// The record of an identifier (a section row's pattern for ids from 100 on); null when there is none.
const PropertyInfo *FindProperty(int id);
/// The record that a general editor (CWNumEdit1 index) shows by default (Derating mode for 5 and 6).
const PropertyInfo *GeneralEditorProperty(int editor);

} // namespace kw
