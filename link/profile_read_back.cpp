/*
 * Sorts the sent profile's writable rows that did not come back intact into missing and differing.
 */
#include "profile_read_back.h"

#include "value_helpers.h"

namespace kw {

ReadBackResult CompareSentRows(const Capsule &sent, const Capsule &received, const QSet<int> &arrived)
{
    ReadBackResult result;
    result.received = received;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (sent.GetNextPar(hi, lo, hi, lo)) {
        if (!IsWritableRow(sent, MakeParID(hi, lo)))
            continue; // the identity rows are not written by a send
        const int id = MakeParID(hi, lo);
        // Arrival is tested first because a row that never came holds its default in received,
        // which may happen to equal the sent value.
        if (!arrived.contains(id))
            result.missing << id;
        else if (received.GetDataFromCapsule(hi, lo) != sent.GetDataFromCapsule(hi, lo))
            result.differing << id;
    }
    return result;
}

} // namespace kw
