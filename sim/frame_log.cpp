/*
 * Turns one model record into a line of JSON, leaving out the hex when the text is the login
 * placeholder.
 */
#include "frame_log.h"

#include "json_text.h"

namespace kw::sim {

QByteArray FormatLogLine(const ChargerModel::FrameRecord &record)
{
    QByteArray line = "{\"t_ms\":" + QByteArray::number(record.msSinceStart) + ",\"dir\":\""
                      + (record.fromTool ? "in" : "out") + '"';
    const bool secret = record.isText && record.bytes == "<login>";
    if (record.isText)
        line += ",\"text\":" + JsonQuoted(QString::fromLatin1(record.bytes), JsonNonAscii::Escape);
    // toHex() gives lower-case digits, so byte 0x4d is raised to 4D.
    if (!secret)
        line += ",\"hex\":\"" + record.bytes.toHex(' ').toUpper() + '"';
    return line + "}\n";
}

} // namespace kw::sim
