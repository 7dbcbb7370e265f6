#pragma once

#include "serial_channel.h"

#include <QSerialPort>
#include <QString>

namespace kw {

/// The one table from QSerialPort's error kinds onto the program's port error codes. Every code lies in
/// 8000..8021, so the message routine shows "Serial port is not ready" for it, except 8005, which has
/// its own text ("Serial port is already in use by another application").
///
/// | QSerialPort error           | while opening                          | on an open port |
/// |-----------------------------|----------------------------------------|-----------------|
/// | NoError                     | 0 (no failure)                         | 0               |
/// | UnknownError                | 8000                                   | 8000            |
/// | DeviceNotFoundError         | 8001 no such device                    | 8001            |
/// | PermissionError             | 8005 held by another program (its lock | 8002            |
/// |                             | file, or an exclusive open: EBUSY);    |                 |
/// |                             | 8002 when we may not use the device at |                 |
/// |                             | all (EACCES/EPERM, checked separately) |                 |
/// | OpenError                   | 8003 this port object is already open  | 8003            |
/// | UnsupportedOperationError   | 8004 not a serial device, or a setting | 8004            |
/// |                             | the device refuses                     |                 |
/// | ResourceError               | 8006 device vanished                   | 8006            |
/// | ReadError                   | 8007                                   | 8007            |
/// | WriteError                  | 8008                                   | 8008            |
/// | NotOpenError                | 8009                                   | 8009            |
/// | TimeoutError                | 8010                                   | 8010            |
/// | any kind added later        | 8000                                   | 8000            |
///
/// 8011..8021 are free. The detail of a failure names the device and carries the system's text
/// (QSerialPort::errorString()); the message itself stays the program's.
enum PortErrorCode : int {
    kPortErrorUnknown = 8000,
    kPortErrorNotFound = 8001,
    kPortErrorAccessDenied = 8002,
    kPortErrorAlreadyOpen = 8003,
    kPortErrorUnsupported = 8004,
    kPortErrorInUse = 8005,
    kPortErrorVanished = 8006,
    kPortErrorRead = 8007,
    kPortErrorWrite = 8008,
    kPortErrorNotOpen = 8009,
    kPortErrorTimeout = 8010,
};

/// When a port error arose: the meaning of PermissionError depends on it.
enum class PortPhase { Opening, Open };

/// Whether the system lets this process read and write the device at all, apart from who holds it.
enum class DeviceAccess { Granted, Denied };

/// The code for error (0 for NoError). Pure: the caller finds out the access for a PermissionError.
int PortErrorCode(QSerialPort::SerialPortError error, PortPhase phase, DeviceAccess access = DeviceAccess::Granted);

/// True for the kinds that leave an open port unusable. QSerialPort also signals NoError on open,
/// TimeoutError from its waits and UnsupportedOperationError for modem lines on a pseudo-terminal;
/// none of those is a failure of the line.
bool IsPortFailure(QSerialPort::SerialPortError error);

/// Whether this process may open the device for reading and writing, by its file permissions. On
/// Windows a refused COM port means it is in use, so this answers Granted there.
DeviceAccess DeviceAccessOf(const QString &systemLocation);

/// What failed, in the program's words, for a port error code, in the language of the offset.
QString PortErrorText(int code, int languageOffset);

/// The detail of a port failure, naming the device first. In English: "DEVICE: system text"; for a write
/// failure of an open port "DEVICE: writing failed (system text)"; for a read failure or a vanished
/// device of an open port "DEVICE: the charger's line was closed ...", without the system's stale text.
/// In German the program says what failed by the code in its own words: the system's texts are English.
QString PortErrorDetail(int code, QSerialPort::SerialPortError error, PortPhase phase, const QString &device,
                        const QString &systemText, int languageOffset);

/// The code and detail (see PortErrorDetail) for the port's current error; systemLocation is the
/// device path the port was given, checked for access when opening failed with PermissionError.
SerialChannel::Result DescribePortError(const QSerialPort &port, PortPhase phase, const QString &systemLocation,
                                        int languageOffset);

} // namespace kw
