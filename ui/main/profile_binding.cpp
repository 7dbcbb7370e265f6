/*
 * Carries values between the editors and the capsule, turning shown values into raw ones on the
 * way in and back on the way out, addressed by the high and low byte of the property's id.
 */
#include "profile_binding.h"

#include "capsule.h"
#include "open_profile.h"
#include "property_labels.h"
#include "property_values.h"
#include "value_helpers.h"

namespace kw {

ProfileBinding::ProfileBinding(Capsule &capsule, OpenProfile &profile, const Language &lang)
    : capsule(capsule), profile(profile), lang(lang), map(InitGuiParMap())
{
}

int RoundedValue(double value)
{
    return RawFromShownLimited(value, 1);
}

void ProfileBinding::PutGuiValToCapsule(int id, double value)
{
    const std::uint8_t hi = HiByte(id);
    const std::uint8_t lo = LoByte(id);
    if (capsule.FindParIndex(hi, lo) < 0)
        return;
    // The mark is set inside the edit, so ProfileHistory::record() can put it back when the value
    // stored equals the old one.
    recordEdit(PropertyName(lang, id), [&] {
        capsule.PutDataToCapsule(hi, lo, PropertyRawLimited(capsule, id, value));
        profile.modified = true;
    });
    if (stored)
        stored();
}

double ProfileBinding::GetGuiValFromCapsule(int id) const
{
    // GetDataFromCapsule gives -1 for an id without a row.
    const std::int32_t value = raw(id);
    return value > -1 ? PropertyShown(capsule, id) : value;
}

int ProfileBinding::wholeValue(int id) const
{
    return RoundedValue(GetGuiValFromCapsule(id));
}

std::int32_t ProfileBinding::raw(int id) const
{
    return capsule.GetDataFromCapsule(HiByte(id), LoByte(id));
}

} // namespace kw
