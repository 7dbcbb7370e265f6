#pragma once

#include <array>

namespace kw {

/// Which capsule property each editor control shows. Section rows are held as offsets of section 1
/// (100..125); the current section's base is added when they are used.
struct GuiParMap
{
    std::array<int, 14> NumEditPar{};      ///< CWNumEdit1 (0..13)
    std::array<int, 3> TempSensPar{};      ///< CheckTempSens (0..2)
    int ReductionPar = 0;                  ///< Reduktions_art
    int ModePar = 0;                       ///< ComboBetriebsart
    std::array<int, 3> SectionLimitPar{};  ///< num1 (1..2)
    std::array<int, 7> StatusLedPar{};     ///< LEDButton (1..6)
    std::array<int, 6> CondTypePar{};      ///< BedVorwText (1..5)
    std::array<int, 6> CondValuePar{};     ///< BedVorwWert (1..5)
    std::array<int, 5> CondLinkPar{};      ///< AndOrButton (1..4)
};

/// The map as the window starts: Derating mode for entries 5 and 6 of NumEditPar.
GuiParMap InitGuiParMap();

} // namespace kw
