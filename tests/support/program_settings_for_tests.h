#pragma once

#include "program_settings_dialog.h"

#include <QSettings>
#include <QStandardPaths>

namespace kw::test {

/// Keeps the tests' program settings and data folder (backups) apart from the user's, and sets what a
/// send does besides sending: nothing, unless a test asks for it.
inline void useProgramSettings(const SendSettings &send = {false, false, false})
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings settings;
    send.save(settings);
}

} // namespace kw::test
