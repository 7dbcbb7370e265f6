#pragma once

#include <QByteArray>
#include <QList>

namespace kw::test {

/// Lines ended by CR LF, as profile files hold them.
inline QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

/// The first lines of a recognised profile file, up to the general header.
inline const QByteArray kRecognisedHead = crlf({"[Omvik Vovoviduzo]", "ZLT 519", "", "", "[Allgemeine Einstellungen]"});

} // namespace kw::test
