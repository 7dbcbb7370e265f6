#pragma once

#include "charger_model.h"

#include <QByteArray>

namespace kw::sim {

/// One line of the frame log (JSON, LF-terminated): {"t_ms":12,"dir":"in","hex":"02 42 00 01 08 00 4D 03"}.
/// A plain text carries "text" instead; a login text is only ever "<login>", the wake-up text also
/// gets its "hex".
QByteArray FormatLogLine(const ChargerModel::FrameRecord &record);

} // namespace kw::sim
