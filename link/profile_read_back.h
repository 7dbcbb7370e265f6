#pragma once

#include "capsule.h"

#include <QList>
#include <QSet>

namespace kw {

/// What reading the profile back after a send found, row by row on raw values: the frame checksum
/// is a plain byte sum, and two changed bytes can cancel out, so only this proves what the charger holds.
struct ReadBackResult
{
    QList<int> differing; ///< writable rows whose value on the charger is not the one sent, in table order
    QList<int> missing;   ///< writable rows the charger did not give back, in table order
    Capsule received;     ///< the charger's profile as read back (rows in missing hold the defaults)

    /// True only when every sent row came back with the sent value.
    bool matches() const { return differing.isEmpty() && missing.isEmpty(); }
};

/// Compares every writable row of sent with received; a row not in arrived is missing, never equal.
ReadBackResult CompareSentRows(const Capsule &sent, const Capsule &received, const QSet<int> &arrived);

} // namespace kw
