#pragma once

#include "byte_helpers.h"
#include "frame_codec.h"
#include "value_helpers.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace simtest {

using kw::test::hex;

/// A fresh login word for every run, so that no test carries one.
inline QByteArray randomLoginWord()
{
    QByteArray word;
    for (int i = 0; i < 7; ++i)
        word += char('a' + QRandomGenerator::global()->bounded(26));
    return word;
}

inline QByteArray request(std::uint8_t op, int id, const QByteArray &value = {})
{
    kw::SendBuffer buffer;
    kw::BuildFrame(buffer, op, kw::HiByte(id), kw::LoByte(id), value);
    return buffer.toByteArray();
}

inline QByteArray get(int id) { return request(kw::kOpGetProp, id); }
inline QByteArray set(int id, int value) { return request(kw::kOpSetProp, id, kw::EncodeValue(value)); }
inline QByteArray command(int id, std::uint8_t control) { return request(kw::kOpSetProp, id, QByteArray(1, char(control))); }
inline QByteArray downloadStart() { return command(kw::kDownloadId, kw::kSynDownloadStart); }
inline QByteArray downloadEnd() { return command(kw::kDownloadId, kw::kEscDownloadEnd); }
inline QByteArray logout() { return command(kw::kLogoutId, kw::kEotLogout); }

/// The charger's answer to a get of the type digit row with the default identity (type digit 9).
inline QByteArray typeDigitReply() { return hex("02 43 00 01 0A 00 09 00 59 03"); }

} // namespace simtest
