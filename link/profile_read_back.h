#pragma once

#include "capsule.h"

#include <QList>
#include <QSet>

namespace kw {

class ChargerLink;

/// What reading the profile back after a send found, row by row on raw values: the frame checksum
/// is a plain byte sum, and two changed bytes can cancel out, so only this proves what the charger holds.
struct ReadBackResult
{
    bool lineOpen = true; ///< false: the line was gone before or during the read-back
    QList<int> differing; ///< writable rows whose value on the charger is not the one sent, in table order
    QList<int> missing;   ///< writable rows the charger did not give back, in table order
    Capsule received;     ///< the charger's profile as read back (rows in missing hold the defaults)

    /// True only when every sent row came back with the sent value.
    bool matches() const { return lineOpen && differing.isEmpty() && missing.isEmpty(); }
};

/// Compares every writable row of sent with received; a row not in arrived is missing, never equal.
ReadBackResult CompareSentRows(const Capsule &sent, const Capsule &received, const QSet<int> &arrived);

/// Receives the charger's profile into a second capsule (the link's own stays as it is) and compares it
/// with sent, the rows as they went out. The link shows it as a receive: transferStarted(false, ...).
ReadBackResult VerifySentProfile(ChargerLink &link, const Capsule &sent);

} // namespace kw
