#pragma once

#include "value_helpers.h"

#include <QByteArray>

#include <cstdint>

namespace kw::test {

/// Bytes written as spaced hex, the way frames are written down: hex("02 42 00 01 08 00 4D 03").
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

/// The two halves of a property id, as the capsule's calls take them.
inline std::uint8_t hi(int id) { return HiByte(id); }
inline std::uint8_t lo(int id) { return LoByte(id); }

} // namespace kw::test
