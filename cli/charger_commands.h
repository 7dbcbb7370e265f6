#pragma once

#include "command_table.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QTextStream;

namespace kw {

/// info, send FILE, receive -o FILE, verify FILE, sheet FILE -o PDF: talk to the charger as the desktop
/// program's menu commands do. Exit codes: 0 all done, 1 failed or incomplete.
struct ChargerCommand
{
    CliCommand command = CliCommand::Info;
    QString file;                         ///< send/verify/sheet: the profile file; receive: the output file
    QString output;                       ///< sheet: the PDF to write
    QString layout;                       ///< sheet: the printed texts as JSON, when not empty
    std::optional<QString> port;          ///< --port; else the stored setting, else the default
    QString loginWordFile;                ///< --login-word-file; empty: secret store, then the terminal
    bool ignoreRowFailures = false;       ///< --on-row-failure ignore (default abort)
    int connectTries = 3;                 ///< logins in all; each after the first wakes the charger
    bool resync = true;                   ///< --no-resync turns the filler before a repeated request off
    int replyTimeoutMs = 400;             ///< for the charger's reply to one request
    bool quiet = false;                   ///< no progress bar and no notes
    bool json = false;                    ///< verify: the comparison as JSON
    bool verify = false;                  ///< send: read the profile back and compare it with the file
    QString backupFolder;                 ///< send: back up the charger's profile under this data folder first
    bool allowPartial = false;            ///< send: a file that leaves rows to the built-in defaults is sent too
};

int RunChargerCommand(const ChargerCommand &command, QTextStream &out, QTextStream &err);

/// The login word for a station, from the file, else the secret store, else the terminal; nothing is
/// stored. Empty, with the reason on err, when there is none.
std::optional<QByteArray> ObtainStationLoginWord(const QString &loginWordFile, bool quiet, QTextStream &err);

} // namespace kw
