#include "capsule.h"

#include "string_table.h"
#include "value_helpers.h"

namespace kw {

namespace {

struct RowDefault
{
    int id;
    const char *key;
    std::int32_t value;
    std::int16_t scale;
};

constexpr RowDefault kIdentityRows[] = {
    {kParTypeLastDigit, "ZLT_Typ_Last_Digit", 9, 1},
    {kParSerialMsb, "ZLT_Ser_Nr_MSB", 0, 1},
    {kParSerialLsb, "ZLT_Ser_Nr_LSB", 23456, 1},
    {kParProductionDate, "ZLT_Prod_Dat", 5889, 1},
    {kParProductionYear, "ZLT_Prod_Jahr", 2002, 1},
    {kParFirmwareVersion, "ZLT_Firmware_Vers", 999, 1},
};

constexpr RowDefault kGeneralRows[] = {
    {20, "Batterie_Nennspannung", 1440, 20},
    {21, "Temp_Koeff_Gasungsspannung", 30, -100},
    {22, "Anz_Aktive_Temperatursensoren", 100, 1},
    {23, "Bezugs_Temp_Spannungen", 50, 2},
    {25, "Max_Netz_Strom", 320, 20},
    {26, "ZLT_Betriebsart", 0, 1},
    {27, "Ext_I_Min_Booster", 120, 20},
    {28, "Ext_I_Max_Booster", 200, 20},
    {29, "Temp_Reduktions_Art", 0, 1},
    {30, "Batt_Temp_Derating", 400, -100},
    {31, "Temp_Derating_Null", 100, 2},
    {32, "Batt_Hysterese_Ein", 88, 2},
    {33, "Batt_Hysterese_Aus", 90, 2},
    {34, "Batt_Temp_Ueber", 110, 2},
    {35, "Batt_Spannung_Ueber", 1800, 20},
    {37, "Batt_Ladung_Mehr_Als", 125, 1},
    {38, "Lade_Zeit_Mehr_Als", 1440, 60},
    {39, "CP_Ventilation_Bit", 0, 1},
};

// Rows of every section; id = SectionBaseId(s) + offset.
constexpr RowDefault kSectionRows[] = {
    {kSecForwardCount, "Anzahl_Vorwaerts_Bedingungen", 0, 1},
    {kSecBackwardCount, "Anzahl_Rueckwaerts_Bedingungen", 0, 1},
    {kSecMaxCurrent, "Max_Lade_Strom", 0, 20},
    {kSecMaxVoltage, "Max_Lade_Spannung", 0, 20},
    {kSecCurrentLed, "I_Status_LED", 1, 1},
    {kSecVoltageLed, "U_Status_LED", 2, 1},
    {12, "Typ_Vorwaerts_Bedingung_1", 0, 1},
    {13, "Wert_Vorwaerts_Bedingung_1", 0, 1},
    {14, "Verknuepfung_Vorwaerts_Bed_12", 0, 1},
    {15, "Typ_Vorwaerts_Bedingung_2", 0, 1},
    {16, "Wert_Vorwaerts_Bedingung_2", 0, 1},
    {17, "Verknuepfung_Vorwaerts_Bed_23", 0, 1},
    {18, "Typ_Vorwaerts_Bedingung_3", 0, 1},
    {19, "Wert_Vorwaerts_Bedingung_3", 0, 1},
    {20, "Verknuepfung_Vorwaerts_Bed_34", 0, 1},
    {21, "Typ_Vorwaerts_Bedingung_4", 0, 1},
    {22, "Wert_Vorwaerts_Bedingung_4", 0, 1},
    {23, "Verknuepfung_Vorwaerts_Bed_45", 0, 1},
    {24, "Typ_Vorwaerts_Bedingung_5", 0, 1},
    {25, "Wert_Vorwaerts_Bedingung_5", 0, 1},
};

constexpr int kSections = 7;
constexpr int kConditionsPerSection = 5;
constexpr int kFirstProfileRow = 7;
constexpr int kEndMarkerRow = kFirstProfileRow + int(std::size(kGeneralRows)) + kSections * int(std::size(kSectionRows));
static_assert(kEndMarkerRow + 1 == Capsule::kUsedRows);
// FindParIndex gives up after this many rows.
constexpr int kSearchLimit = 300;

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
    if (low == kEndMarkerRow || isEndMarker(row) || row.hi != hi || row.lo != lo)
        return -1;
    return std::int16_t(low);
}

void Capsule::PutDataToCapsule(std::uint8_t hi, std::uint8_t lo, std::int32_t value)
{
    const int index = FindParIndex(hi, lo);
    if (index >= 0)
        PutDataToRow(index, value);
}

void Capsule::PutDataToRow(int index, std::int32_t value)
{
    PropertyRecord &row = m_rows.at(index);
    row.value = LimitVal<std::int32_t>(value, 0, 65535);
    SetCorrectScaleIfCondIDType(row.hi, row.lo, value);
}

std::int32_t Capsule::GetDataFromCapsule(std::uint8_t hi, std::uint8_t lo) const
{
    const int index = FindParIndex(hi, lo);
    return index < 0 ? -1 : LimitVal<std::int32_t>(m_rows[index].value, 0, 65535);
}

std::int16_t Capsule::GetStatusOfPar(std::uint8_t hi, std::uint8_t lo) const
{
    const int index = FindParIndex(hi, lo);
    return index < 0 ? -1 : m_rows[index].status;
}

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
    if (id < SectionBaseId(1) || id >= SectionBaseId(kSections + 1))
        return 1;
    const int offset = (id - SectionBaseId(1)) % 50 - kSecFirstCondition;
    if (offset < 0 || offset >= 3 * kConditionsPerSection || offset % 3 != 0)
        return 1;
    const auto type = std::int16_t(LimitVal<std::int32_t>(value, 0, 999));
    return PutScaleToPar(HiByte(id + 1), LoByte(id + 1), m_condTypes.GetScaleOfCondType(type));
}

void Capsule::InitCapsule(std::int16_t mode)
{
    if (mode == -1) {
        m_rows.fill(PropertyRecord{});
        PropertyRecord &root = m_rows[0];
        setRow(root, kParRoot, "Par_Root", 0);
        root.status = 0;
        root.scale = 1;
        int index = 1;
        for (const RowDefault &d : kIdentityRows) {
            PropertyRecord &row = m_rows[index++];
            setRow(row, d.id, d.key, d.value);
            row.status = 0;
            row.scale = d.scale;
        }
    }

    // Rows of scale 20 keep the scale they have: nothing but a condition type changes it, and those
    // rows are reset to 1 below.
    auto applyDefault = [](PropertyRecord &row, int id, const RowDefault &d) {
        setRow(row, id, d.key, d.value);
        if (d.scale != 20)
            row.scale = d.scale;
    };
    int index = kFirstProfileRow;
    for (const RowDefault &d : kGeneralRows)
        applyDefault(m_rows[index++], d.id, d);
    for (int s = 1; s <= kSections; ++s) {
        for (const RowDefault &d : kSectionRows)
            applyDefault(m_rows[index++], SectionBaseId(s) + d.id, d);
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

} // namespace kw
