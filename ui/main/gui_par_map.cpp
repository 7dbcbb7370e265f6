#include "gui_par_map.h"

#include "property_table.h"

namespace kw {

GuiParMap InitGuiParMap()
{
    GuiParMap map;
    // Entries 3 and 9 (24 and 36) have no editor and no capsule row.
    map.NumEditPar[3] = 24;
    map.NumEditPar[9] = 36;
    // The general editors and the section limits as the property table binds them; the first record of
    // an editor is its Derating-mode property.
    for (int j = int(map.NumEditPar.size()) - 1; j >= 0; --j) {
        if (const PropertyInfo *p = GeneralEditorProperty(j))
            map.NumEditPar[j] = p->id;
    }
    const int first = SectionBaseId(1);
    for (const PropertyInfo &p : SectionProperties()) {
        if (p.hasEditor())
            map.SectionLimitPar[p.editor] = first + p.id;
    }
    map.TempSensPar.fill(kParTempSensors);
    map.ReductionPar = kParReductionMode;
    map.ModePar = kParOperationMode;
    // LEDButton 1..3: the I-PHASE code, 4..6: the U-PHASE code.
    for (int j = 1; j <= 6; ++j)
        map.StatusLedPar[j] = first + (j <= 3 ? kSecCurrentLed : kSecVoltageLed);
    for (int k = 1; k <= kConditionsPerSection; ++k) {
        map.CondTypePar[k] = first + kSecFirstCondition + 3 * (k - 1);
        map.CondValuePar[k] = map.CondTypePar[k] + 1;
        if (k < kConditionsPerSection)
            map.CondLinkPar[k] = map.CondTypePar[k] + 2;
    }
    return map;
}

} // namespace kw
