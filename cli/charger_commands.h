#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace kw {

/// info, send FILE, receive -o FILE, verify FILE: talk to the charger as the desktop program's menu
/// commands do. Exit codes: 0 all done, 1 failed or incomplete.
struct ChargerCommand
{
    QString name;
    QString file;         ///< send/verify: the profile file; receive: the output file
    QStringList args;     ///< the whole command line, for --port and --login-word-file
    bool ignoreRowFailures = false; ///< --on-row-failure ignore (default abort)
};

int RunChargerCommand(const ChargerCommand &command, QTextStream &out, QTextStream &err);

} // namespace kw
