#pragma once

#include "link_commands.h"
#include "main_window.h"

#include <QTest>

namespace kw::test {

/// Lets the window's running charger operation (connect, send, receive...) end; false after timeoutMs.
inline bool SettleLink(MainWindow &window, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&window] { return !window.linkCommands().operationRunning(); }, timeoutMs);
}

} // namespace kw::test
