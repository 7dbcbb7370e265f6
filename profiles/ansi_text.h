#pragma once

#include <QByteArray>
#include <QString>

namespace kw {

/// Profile files are 8-bit text in the Windows-1252 code page.
QString FromWindows1252(QByteArrayView bytes);
/// Whether Windows-1252 has a byte for c.
bool HasWindows1252Byte(char16_t c);
/// Characters without a Windows-1252 byte become '?'.
QByteArray ToWindows1252(QStringView text);

} // namespace kw
