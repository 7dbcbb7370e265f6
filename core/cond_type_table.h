#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace kw {

class Language;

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

    const Entry &entry(int index) const { return m_entries.at(index); }

private:
    std::array<Entry, kEntries> m_entries;
};

} // namespace kw
