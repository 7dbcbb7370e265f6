#pragma once

#include <QString>

namespace kw {

class FileDialogService;
class LoginWordPrompt;
class MessageBoxService;
class SecretStore;
class SerialChannel;

/// Platform services the window talks to the user through; null means the Qt implementation.
struct WindowServices
{
    MessageBoxService *messageBox = nullptr;
    FileDialogService *fileDialog = nullptr;
    SerialChannel *channel = nullptr;      ///< else the serial port named by the settings or --port
    SecretStore *secretStore = nullptr;    ///< else the desktop's secret store
    LoginWordPrompt *loginPrompt = nullptr; ///< else a dialog with hidden input
    QString loginWordFile;                 ///< --login-word-file: the only source when given
};

} // namespace kw
