#pragma once

#include "cond_type_table.h"
#include "property_table.h"

#include <QString>

#include <array>
#include <cstdint>

namespace kw {

class Language;

/// One device property: identifier bytes, raw value as the charger stores it, status and scale.
struct PropertyRecord
{
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    std::int32_t value = 0; ///< raw value, 0..65535
    std::int16_t status = -1; ///< 0 read-only identity property, -1 writable profile property
    std::int16_t scale = 20; ///< shown value = raw / scale
    QString key; ///< property name, also its key in profile files
};


/// The single store of every device property, in ascending identifier order, with the condition-type table.
class Capsule
{
public:
    /// The raw values a row keeps; a value put outside them is limited to them.
    static constexpr std::int32_t kLowestRaw = 0;
    static constexpr std::int32_t kHighestRaw = 65535;

    static constexpr int kRowCount = 302;
    static constexpr int kUsedRows = 166; ///< including the end marker

    /// A capsule with all its rows (InitCapsule mode -1).
    Capsule();

    std::int16_t FindParIndex(std::uint8_t hi, std::uint8_t lo) const;
    void PutDataToCapsule(std::uint8_t hi, std::uint8_t lo, std::int32_t value);
    /// PutDataToCapsule for the row at a storage index (0 .. kRowCount - 1), for a caller that knows it.
    void PutDataToRow(int index, std::int32_t value);
    std::int32_t GetDataFromCapsule(std::uint8_t hi, std::uint8_t lo) const;
    std::int16_t GetStatusOfPar(std::uint8_t hi, std::uint8_t lo) const;
    std::int16_t GetScaleOfPar(std::uint8_t hi, std::uint8_t lo) const;
    std::int16_t PutScaleToPar(std::uint8_t hi, std::uint8_t lo, std::int16_t scale);
    QString GetTextOfProperty(std::uint8_t hi, std::uint8_t lo) const;
    bool GetNextPar(std::uint8_t hi, std::uint8_t lo, std::uint8_t &nextHi, std::uint8_t &nextLo) const;
    std::int16_t SetCorrectScaleIfCondIDType(std::uint8_t hi, std::uint8_t lo, std::int32_t value);
    /// Mode -1 lays out every row; any other mode restores the profile rows and keeps the identity rows.
    void InitCapsule(std::int16_t mode);
    /// Restores the built-in profile defaults and refills the condition-type captions in lang.
    void InitCapsuleDefaults(const Language &lang);

    CondTypeTable &condTypes() { return m_condTypes; }
    const CondTypeTable &condTypes() const { return m_condTypes; }

    /// Row by storage index, for the walks that read every row (0 .. kRowCount - 1).
    const PropertyRecord &row(int index) const { return m_rows.at(index); }

private:
    std::array<PropertyRecord, kRowCount> m_rows;
    CondTypeTable m_condTypes;
};

/// Whether row id is one the tool writes to the charger (status -1), as opposed to the identity rows
/// the charger only reports.
bool IsWritableRow(const Capsule &capsule, int id);

} // namespace kw
