#include "profile_binding.h"

#include "capsule.h"
#include "open_profile.h"
#include "value_helpers.h"

namespace kw {

ProfileBinding::ProfileBinding(Capsule &capsule, OpenProfile &profile, const Language &lang)
    : capsule(capsule), profile(profile), lang(lang), map(InitGuiParMap())
{
}

int RoundedValue(double value)
{
    return ToInt32Nearest(LimitVal(value, -2147483648.0, 2147483647.0)).value_or(0);
}

void ProfileBinding::PutGuiValToCapsule(int id, double value)
{
    const std::uint8_t hi = HiByte(id);
    const std::uint8_t lo = LoByte(id);
    const int scale = capsule.GetScaleOfPar(hi, lo);
    if (scale == 0)
        return;
    capsule.PutDataToCapsule(hi, lo, RoundedValue(value * scale));
    profile.modified = true;
    if (stored)
        stored();
}

double ProfileBinding::GetGuiValFromCapsule(int id) const
{
    const std::int32_t value = raw(id);
    const int scale = capsule.GetScaleOfPar(HiByte(id), LoByte(id));
    if (scale != 0 && value > -1)
        return double(value) / scale;
    return value;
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
