#pragma once

#include "gui_par_map.h"
#include "open_profile.h"
#include "property_table.h"

#include <QScopedValueRollback>

#include <cstdint>
#include <functional>

namespace kw {

class Capsule;
class Language;
struct OpenProfile;

/// What the editor panels share: the capsule and the open profile's modified mark, the control map,
/// the FillingGui flag and the current section, and the window's refresh and message routine.
class ProfileBinding
{
public:
    ProfileBinding(Capsule &capsule, OpenProfile &profile, const Language &lang);

    /// Stores a shown value (as the property's raw value, RawFromShownLimited) and marks the profile
    /// modified, as one undoable edit named by the property; nothing for an id without a row.
    void PutGuiValToCapsule(int id, double value);
    /// Runs edit as one undoable edit named caption (a single step however many values it stores).
    void recordEdit(const QString &caption, const std::function<void()> &edit) const
    {
        RecordProfileEdit(record, caption, edit);
    }
    /// The shown value of id (PropertyShown); -1, the raw value GetDataFromCapsule gives, for no row.
    double GetGuiValFromCapsule(int id) const;
    /// The shown value rounded to a whole number (counts, codes, digits).
    int wholeValue(int id) const;
    std::int32_t raw(int id) const;

    /// FillingGui: set while the program fills the editors, so that they write nothing back.
    QScopedValueRollback<bool> filling() { return QScopedValueRollback<bool>(fillingGui, true); }

    /// What turns an id of section 1 (as GuiParMap holds them) into one of the current section.
    int sectionBase() const { return SectionBaseId(currentSection) - SectionBaseId(1); }
    /// The id of a row of the current section.
    int sectionId(int offset) const { return SectionBaseId(currentSection) + offset; }
    /// The id of the type of condition k (1..5) of the current section; its value and its link follow.
    int conditionTypeId(int k) const { return sectionId(kSecFirstCondition + 3 * (k - 1)); }

    Capsule &capsule;
    OpenProfile &profile;
    const Language &lang;
    GuiParMap map;
    bool fillingGui = false;
    int currentSection = 1; ///< CurrentSection, 1..7
    /// RefreshGuiFromCapsule of the window (mode 0: everything, 1: the current section).
    std::function<void(int mode)> refresh;
    /// ShowMessageByCode of the window.
    std::function<int(int code)> message;
    /// Told after every value PutGuiValToCapsule stored, for views that follow the profile.
    std::function<void()> stored;
    /// Where edits go to be undone (the window's history); none in a bare editor.
    ProfileEditRecorder record;
};

/// A whole number from a shown value, limited to 32 bits.
int RoundedValue(double value);

} // namespace kw
