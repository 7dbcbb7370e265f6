#include "profile_read_back.h"

#include "charger_link.h"
#include "value_helpers.h"

namespace kw {

ReadBackResult CompareSentRows(const Capsule &sent, const Capsule &received, const QSet<int> &arrived)
{
    ReadBackResult result;
    result.received = received;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (sent.GetNextPar(hi, lo, hi, lo)) {
        if (sent.GetStatusOfPar(hi, lo) != -1)
            continue; // the identity rows are not written by a send
        const int id = MakeParID(hi, lo);
        if (!arrived.contains(id))
            result.missing << id;
        else if (received.GetDataFromCapsule(hi, lo) != sent.GetDataFromCapsule(hi, lo))
            result.differing << id;
    }
    return result;
}

ReadBackResult VerifySentProfile(ChargerLink &link, const Capsule &sent)
{
    Capsule received;
    const bool wasOpen = link.isOpen();
    if (wasOpen)
        link.ReceiveProfileInto(received);
    // Without an open line nothing arrived: every row counts as missing.
    ReadBackResult result = CompareSentRows(sent, received, wasOpen ? link.rowsReceived() : QSet<int>());
    result.lineOpen = wasOpen && link.isOpen();
    return result;
}

} // namespace kw
