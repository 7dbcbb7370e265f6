/*
 * Holds the condition types with the scale and unit of their thresholds, and answers lookups by
 * code. The constructor copies codes and scales into the entries; InitCondTypeTable adds the
 * captions, so the table's own texts are empty until it has run. Lookups in the entries stop at
 * the end code or after kSearched entries, while UnitOfCondType reads the constant list directly.
 */
#include "cond_type_table.h"

#include "string_table.h"

namespace kw {

namespace {

struct CondType
{
    std::int16_t code;
    std::int16_t scale;
    const char *unit;
};

// The caption of a code is text 1300 + code.
constexpr int kCaptionBase = 1300;

// The ten types before the end code fill the kSearched entries exactly; a further type is found
// only if kSearched grows with it.
constexpr CondType kCondTypes[] = {
    {kCondVoltageAbove, 20, "V"},
    {kCondVoltageRiseBelow, 20, "V"},
    {kCondTemperatureAbove, 2, "°C"},
    {kCondTemperatureRiseAbove, 2, "°C"},
    {kCondCurrentBelow, 20, "A"},
    {kCondSectionTimeAbove, 1, "min"},
    {kCondSectionChargeAbove, 20, "Ah"},
    {kCondRelativeChargeAbove, 2, "%"},
    {kCondInputDI3, 1, ""},
    {kCondInputDI4, 1, ""},
    {CondTypeTable::kEndCode, 1, ""},
};

} // namespace

const char *UnitOfCondType(std::int16_t code)
{
    for (const CondType &t : kCondTypes) {
        if (t.code == code && code != CondTypeTable::kEndCode)
            return t.unit;
    }
    return "";
}

CondTypeTable::CondTypeTable()
{
    int i = 0;
    for (const CondType &t : kCondTypes) {
        m_entries[i].code = t.code;
        m_entries[i].scale = t.scale;
        ++i;
    }
}

void CondTypeTable::InitCondTypeTable(const Language &lang)
{
    *this = CondTypeTable();
    for (Entry &e : m_entries) {
        // Passes over the end entry and the unused entry after it, whose code is 0. Code 10 takes
        // text 1310.
        if (e.code > 0 && e.code < kEndCode)
            e.caption = lang.GetResText(kCaptionBase + e.code);
    }
}

QString CondTypeTable::GetTextOfCondType(std::int16_t code, int mode, int offset) const
{
    if (mode == 1)
        return StringTable::builtIn().entry(kCaptionBase + code + offset);
    QString caption;
    for (int i = 0; i < kSearched && m_entries[i].code < kEndCode; ++i) {
        if (m_entries[i].code == code)
            caption = m_entries[i].caption;
    }
    return caption;
}

// A raw threshold of 90 for code 20 has scale 2 and so means 45 °C.
std::int16_t CondTypeTable::GetScaleOfCondType(std::int16_t code) const
{
    std::int16_t scale = 1;
    for (int i = 0; i < kSearched && m_entries[i].code < kEndCode; ++i) {
        if (m_entries[i].code == code)
            scale = m_entries[i].scale;
    }
    return scale;
}

// Takes 32 bits so that a raw value is compared whole: 65546 is unknown here, but cut to 16 bits
// it would pass as 10.
bool CondTypeTable::isKnownCode(std::int32_t code) const
{
    for (int i = 0; i < kSearched && m_entries[i].code < kEndCode; ++i) {
        if (m_entries[i].code == code)
            return true;
    }
    return false;
}

} // namespace kw
