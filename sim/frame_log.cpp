#include "frame_log.h"

namespace kw::sim {

namespace {

QByteArray jsonString(const QByteArray &text)
{
    QByteArray out = "\"";
    for (char c : text) {
        const auto u = std::uint8_t(c);
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (u < 0x20 || u >= 0x7F)
            out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out + '"';
}

} // namespace

QByteArray FormatLogLine(const ChargerModel::FrameRecord &record)
{
    QByteArray line = "{\"t_ms\":" + QByteArray::number(record.msSinceStart) + ",\"dir\":\""
                      + (record.fromTool ? "in" : "out") + '"';
    const bool secret = record.isText && record.bytes == "<login>";
    if (record.isText)
        line += ",\"text\":" + jsonString(record.bytes);
    if (!secret)
        line += ",\"hex\":\"" + record.bytes.toHex(' ').toUpper() + '"';
    return line + "}\n";
}

} // namespace kw::sim
