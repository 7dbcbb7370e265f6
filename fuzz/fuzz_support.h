#pragma once

#include "capsule.h"

#include <cstdlib>

namespace fuzz {

/// A capsule with every row laid out, built once: laying out the rows allocates every key name, which
/// would otherwise cost each input more than reading it does.
inline const kw::Capsule &freshCapsule()
{
    static const kw::Capsule capsule;
    return capsule;
}

/// A broken expectation is a crash the fuzzer keeps.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzz
