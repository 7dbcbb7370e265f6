#pragma once

#include "charger_link.h"
#include "string_table.h"

#include <QString>

#include <functional>
#include <memory>

namespace kw {

class SerialChannel;

/// What a station's ports are told to do. The engineer's set-up: the ports' workers read no settings.
struct StationSetup
{
    QString station;       ///< the station's name in the records
    QString operatorName;
    QString sheetsFolder;  ///< a data-sheet PDF per unit goes there; empty: no sheets
    QString backupFolder;  ///< the charger's profile is backed up below it first; empty: no backup
    bool again = false;    ///< a unit still connected after its cycle is programmed again
    bool once = false;     ///< each port programs one unit, then its worker ends
    QString toolVersion;
    int languageOffset = Language::kEnglish; ///< of the reasons in the records and the events
    LinkTiming timing;     ///< the link's waits (tests shorten them)
    bool resync = true;
    /// A login is tried at most this often while no charger answers (ms).
    int probeIntervalMs = 1000;
    /// How long a port that cannot be opened or locked waits before it is tried again (ms).
    int unavailableRetryMs = 3000;
};

/// Makes the serial channel of a port, on the port's own thread. Empty: a QtSerialChannel on the device.
using ChannelFactory = std::function<std::unique_ptr<SerialChannel>(const QString &port)>;

} // namespace kw
