#pragma once

#include <QIcon>

namespace kw {

/// The program's icon: a battery with a charging bolt (resources/icons/kennwerk.svg, built in),
/// drawn at the sizes the desktop asks for, 16 to 256 pixels.
QIcon ApplicationIcon();

} // namespace kw
