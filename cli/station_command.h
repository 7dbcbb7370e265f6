#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace kw {

/// What kennwerk-cli station is asked for.
struct StationCommand
{
    QString profile;      ///< the profile file, read once
    QStringList ports;    ///< as given; the records name them so
    QString sheetsFolder;
    QString backupFolder;
    QString results;      ///< --results; empty: the default database
    QString stationName;  ///< empty: the host name
    QString operatorName;
    QString expectSha256;
    QString loginWordFile;
    bool once = false;
    bool again = false;
    bool allowPartial = false; ///< a profile that leaves rows to the built-in defaults is programmed too
    bool json = false;
    bool quiet = false;
    bool resync = true;
    int replyTimeoutMs = 400;
};

/// station: every port programs charger after charger until SIGINT or SIGTERM (a second one aborts the
/// units in their cycle), or one unit each with once. 0 when every unit passed, 1 when any failed or
/// was aborted or the station could not start, 2 a results location that is refused.
int RunStation(const StationCommand &command, QTextStream &out, QTextStream &err);

} // namespace kw
