#pragma once

#include <QIcon>

namespace kw {

/// The program's icon: a battery with a charging bolt, drawn at the sizes the desktop asks for.
QIcon ApplicationIcon();

} // namespace kw
