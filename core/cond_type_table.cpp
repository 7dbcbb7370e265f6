#include "cond_type_table.h"

#include "string_table.h"

namespace kw {

namespace {

struct CondType
{
    std::int16_t code;
    std::int16_t scale;
};

// The caption of a code is text 1300 + code.
constexpr int kCaptionBase = 1300;

constexpr CondType kCondTypes[] = {
    {10, 20}, // charging voltage above, V
    {11, 20}, // voltage rise in 5 min below, V
    {20, 2},  // temperature above, degC
    {21, 2},  // temperature rise above, degC
    {30, 20}, // charging current below, A
    {41, 1},  // section charging time above, min
    {51, 20}, // section charge above, Ah
    {52, 2},  // relative section charge above, %
    {61, 1},  // digital input DI3
    {62, 1},  // digital input DI4
    {CondTypeTable::kEndCode, 1},
};

} // namespace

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

std::int16_t CondTypeTable::GetScaleOfCondType(std::int16_t code) const
{
    std::int16_t scale = 1;
    for (int i = 0; i < kSearched && m_entries[i].code < kEndCode; ++i) {
        if (m_entries[i].code == code)
            scale = m_entries[i].scale;
    }
    return scale;
}

} // namespace kw
