#pragma once

#include "capsule.h"
#include "value_helpers.h"

#include <QSet>

namespace kw::test {

/// Every row after the root, as a receive that got them all.
inline QSet<int> allRows(const Capsule &capsule)
{
    QSet<int> ids;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (capsule.GetNextPar(hi, lo, hi, lo))
        ids.insert(MakeParID(hi, lo));
    return ids;
}

} // namespace kw::test
