#pragma once

#include "capsule.h"
#include "property_table.h"
#include "value_helpers.h"

#include <QList>

#include <utility>

namespace kw::test {

/// (property id, raw value) pairs, applied in order with PutDataToCapsule (a condition's type before
/// its threshold, whose scale it sets).
using RawValues = QList<std::pair<int, int>>;

inline int sectionId(int section, int offset) { return SectionBaseId(section) + offset; }
/// The type of forward condition k (1..5) of a section; its threshold and its link to the next follow.
inline int typeId(int section, int k) { return sectionId(section, kSecFirstCondition + 3 * (k - 1)); }
inline int valueId(int section, int k) { return typeId(section, k) + 1; }
/// The link between condition k and k + 1.
inline int linkId(int section, int k) { return typeId(section, k) + 2; }

inline void applyValues(Capsule &capsule, const RawValues &values)
{
    for (const auto &[id, raw] : values)
        capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw);
}

} // namespace kw::test
