/*
 * Keeps the property rows in one fixed array: the root row, the identity rows, the general rows,
 * the rows of each section, then an end marker and unused rows. Access by identifier goes through
 * FindParIndex, which relies on the ascending order that InitCapsule lays out. Writing a
 * condition's type row also sets the scale of the threshold row after it, taken from the
 * condition-type table. InitCapsule fills the rows directly, without the limiting and the scale
 * update that PutDataToRow applies.
 */
#include "capsule.h"

#include "string_table.h"
#include "value_helpers.h"

namespace kw {

namespace {

constexpr int kFirstProfileRow = 1 + kIdentityRowCount;
constexpr int kEndMarkerRow = kFirstProfileRow + kGeneralRowCount + kSectionCount * kSectionRowCount;
static_assert(kEndMarkerRow + 1 == Capsule::kUsedRows);
// FindParIndex gives up after this many rows.
constexpr int kSearchLimit = 300;

// Leaves status and scale alone, so that InitCapsule can decide about them separately.
void setRow(PropertyRecord &row, int id, const char *key, std::int32_t value)
{
    row.hi = HiByte(id);
    row.lo = LoByte(id);
    row.key = QString::fromLatin1(key);
    row.value = value;
}

bool isEndMarker(const PropertyRecord &row) { return row.hi == 255 && row.lo == 255; }

} // namespace

Capsule::Capsule()
{
    InitCapsule(-1);
}

std::int16_t Capsule::FindParIndex(std::uint8_t hi, std::uint8_t lo) const
{
    // InitCapsule lays the rows out in ascending identifier order up to the end marker, so a binary
    // search finds what a walk from the first row would, in a handful of steps: every put and get of
    // the file reader, the writer and the link goes through here.
    static_assert(kEndMarkerRow < kSearchLimit);
    const int id = MakeParID(hi, lo);
    int low = 0;
    int high = kEndMarkerRow;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (MakeParID(m_rows[middle].hi, m_rows[middle].lo) < id)
            low = middle + 1;
        else
            high = middle;
    }
    const PropertyRecord &row = m_rows[low];
    // The loop only yields the place where the identifier would stand, so the row found is
    // compared with it. Asking for 255/255 gives -1 too: the end marker is not a property.
    if (low == kEndMarkerRow || isEndMarker(row) || row.hi != hi || row.lo != lo)
        return -1;
    return std::int16_t(low);
}

// A value for an identifier without a row is dropped, and the caller is not told.
void Capsule::PutDataToCapsule(std::uint8_t hi, std::uint8_t lo, std::int32_t value)
{
    const int index = FindParIndex(hi, lo);
    if (index >= 0)
        PutDataToRow(index, value);
}

void Capsule::PutDataToRow(int index, std::int32_t value)
{
    // An index outside the array makes at() throw std::out_of_range.
    PropertyRecord &row = m_rows.at(index);
    row.value = LimitVal<std::int32_t>(value, kLowestRaw, kHighestRaw);
    SetCorrectScaleIfCondIDType(row.hi, row.lo, value);
}

// -1 marks a missing row and cannot be mistaken for a value, since a row's value is returned
// within 0 to 65535.
std::int32_t Capsule::GetDataFromCapsule(std::uint8_t hi, std::uint8_t lo) const
{
    const int index = FindParIndex(hi, lo);
    return index < 0 ? -1 : LimitVal<std::int32_t>(m_rows[index].value, kLowestRaw, kHighestRaw);
}

// -1 stands for a writable row and also for an identifier without a row; FindParIndex tells the
// two apart.
std::int16_t Capsule::GetStatusOfPar(std::uint8_t hi, std::uint8_t lo) const
{
    const int index = FindParIndex(hi, lo);
    return index < 0 ? -1 : m_rows[index].status;
}

// 0 marks a missing row, so check the result before dividing a raw value by it.
std::int16_t Capsule::GetScaleOfPar(std::uint8_t hi, std::uint8_t lo) const
{
    const int index = FindParIndex(hi, lo);
    return index < 0 ? 0 : m_rows[index].scale;
}

std::int16_t Capsule::PutScaleToPar(std::uint8_t hi, std::uint8_t lo, std::int16_t scale)
{
    const int index = FindParIndex(hi, lo);
    if (index < 0)
        return -1;
    m_rows[index].scale = scale;
    return 1;
}

QString Capsule::GetTextOfProperty(std::uint8_t hi, std::uint8_t lo) const
{
    const int index = FindParIndex(hi, lo);
    return index < 0 ? QString() : m_rows[index].key;
}

// Steps through the rows in storage order. On false, at the last property or for an unknown
// identifier, nextHi and nextLo keep their old values.
bool Capsule::GetNextPar(std::uint8_t hi, std::uint8_t lo, std::uint8_t &nextHi, std::uint8_t &nextLo) const
{
    const int index = FindParIndex(hi, lo);
    if (index < 0 || index + 1 >= kRowCount)
        return false;
    const PropertyRecord &next = m_rows[index + 1];
    if (isEndMarker(next) || (next.hi == 0 && next.lo == 0))
        return false;
    nextHi = next.hi;
    nextLo = next.lo;
    return true;
}

std::int16_t Capsule::SetCorrectScaleIfCondIDType(std::uint8_t hi, std::uint8_t lo, std::int32_t value)
{
    // The type row of condition k of a section sits at offset kSecFirstCondition + 3k; its threshold
    // row follows it.
    const std::int32_t id = MakeParID(hi, lo);
    if (id < SectionBaseId(1) || id >= SectionBaseId(kSectionCount + 1))
        return 1;
    // Relative to the first condition, offsets 0, 3, 6 and so on are type rows. Offset 4 leaves
    // remainder 1: it is a threshold row and changes no scale.
    const int offset = SectionOffsetOfId(id) - kSecFirstCondition;
    if (offset < 0 || offset >= 3 * kConditionsPerSection || offset % 3 != 0)
        return 1;
    // Limited before the cast, so that a large value cannot wrap round to a real type code: 65546
    // would turn into 10, but becomes 999, which has no entry and gives scale 1.
    const auto type = std::int16_t(LimitVal<std::int32_t>(value, 0, 999));
    return PutScaleToPar(HiByte(id + 1), LoByte(id + 1), m_condTypes.GetScaleOfCondType(type));
}

void Capsule::InitCapsule(std::int16_t mode)
{
    if (mode == -1) {
        // Fresh records bring status -1 and scale 20. The profile rows depend on both, as
        // applyDefault sets no status and skips scale 20.
        m_rows.fill(PropertyRecord{});
        PropertyRecord &root = m_rows[0];
        setRow(root, kParRoot, "Par_Root", 0);
        root.status = 0;
        root.scale = 1;
        int index = 1;
        for (const PropertyInfo &p : IdentityProperties()) {
            PropertyRecord &row = m_rows[index++];
            setRow(row, p.id, p.key, p.defaultRaw);
            row.status = 0;
            row.scale = p.scale;
        }
    }

    // Rows of scale 20 keep the scale they have: nothing but a condition type changes it, and those
    // rows are reset to 1 below.
    auto applyDefault = [](PropertyRecord &row, int id, const PropertyInfo &p) {
        setRow(row, id, p.key, p.defaultRaw);
        if (p.scale != 20)
            row.scale = p.scale;
    };
    int index = kFirstProfileRow;
    for (const PropertyInfo &p : GeneralProperties())
        applyDefault(m_rows[index++], p.id, p);
    for (int s = 1; s <= kSectionCount; ++s) {
        for (const PropertyInfo &p : SectionProperties())
            applyDefault(m_rows[index++], SectionBaseId(s) + p.id, p);
    }

    PropertyRecord &end = m_rows[kEndMarkerRow];
    end.hi = 255;
    end.lo = 255;
    end.status = 0;
}

void Capsule::InitCapsuleDefaults(const Language &lang)
{
    InitCapsule(0);
    m_condTypes.InitCondTypeTable(lang);
}

bool IsWritableRow(const Capsule &capsule, int id)
{
    return capsule.GetStatusOfPar(HiByte(id), LoByte(id)) == -1;
}

} // namespace kw
