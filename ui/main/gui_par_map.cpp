#include "gui_par_map.h"

namespace kw {

GuiParMap InitGuiParMap()
{
    GuiParMap map;
    // Entries 3 and 9 (24 and 36) have no editor and no capsule row.
    map.NumEditPar = {20, 21, 23, 24, 25, 30, 31, 34, 35, 36, 37, 38, 27, 28};
    map.TempSensPar = {22, 22, 22};
    map.ReductionPar = 29;
    map.ModePar = 26;
    map.SectionLimitPar = {0, 102, 103};
    map.StatusLedPar = {0, 106, 106, 106, 107, 107, 107};
    map.CondTypePar = {0, 112, 115, 118, 121, 124};
    map.CondValuePar = {0, 113, 116, 119, 122, 125};
    map.CondLinkPar = {0, 114, 117, 120, 123};
    return map;
}

} // namespace kw
