#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace kw {

class Language;

/// Condition type codes, grouped by tens after the measured quantity.
enum CondTypeCode : std::int16_t {
    kCondVoltageAbove = 10,         ///< charging voltage above, V
    kCondVoltageRiseBelow = 11,     ///< voltage rise in 5 min below, V
    kCondTemperatureAbove = 20,     ///< battery temperature above, °C
    kCondTemperatureRiseAbove = 21, ///< battery temperature rise above, °C
    kCondCurrentBelow = 30,         ///< charging current below, A
    kCondSectionTimeAbove = 41,     ///< charging time of the section above, min
    kCondSectionChargeAbove = 51,   ///< amount of charge in the section above, Ah
    kCondRelativeChargeAbove = 52,  ///< relative amount of charge in the section above, %
    kCondInputDI3 = 61,             ///< digital input DI3 on/off
    kCondInputDI4 = 62,             ///< digital input DI4 on/off
};

/// Unit of a threshold of this condition type; empty for the digital inputs and unknown codes.
const char *UnitOfCondType(std::int16_t code);

/// The condition types that a forward transition condition can test, with the scale of its threshold.
class CondTypeTable
{
public:
    struct Entry
    {
        std::int16_t code = 0; ///< stored in the capsule's type row; 255 ends the table
        std::int16_t scale = 0; ///< scale of the threshold row for this type
        QString caption;
    };
    static constexpr int kEntries = 12;
    static constexpr int kSearched = 10; ///< lookups examine at most this many entries
    static constexpr std::int16_t kEndCode = 255;

    /// Codes and scales are in place from the start; InitCondTypeTable adds the captions.
    CondTypeTable();

    /// Fills the table with captions in the language of lang.
    void InitCondTypeTable(const Language &lang);
    /// Mode 1 reads the caption of code straight from the string table at offset; other modes the table's caption.
    QString GetTextOfCondType(std::int16_t code, int mode, int offset) const;
    /// Threshold scale of code; 1 for an unknown code.
    std::int16_t GetScaleOfCondType(std::int16_t code) const;
    /// Whether code is one of the table's condition types (among the entries the lookups examine).
    bool isKnownCode(std::int32_t code) const;

    const Entry &entry(int index) const { return m_entries.at(index); }

private:
    std::array<Entry, kEntries> m_entries;
};

} // namespace kw
