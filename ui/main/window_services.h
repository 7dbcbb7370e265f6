#pragma once

#include <QString>

namespace kw {

class FileDialogService;
class HelpViewer;
class LoginWordPrompt;
class MessageBoxService;
class SecretStore;
class SerialChannel;

/// Platform services the window talks to the user through; null means the Qt implementation.
struct WindowServices
{
    MessageBoxService *messageBox = nullptr;
    FileDialogService *fileDialog = nullptr;
    SerialChannel *channel = nullptr;      ///< else the serial port named by serialDevice or the settings
    SecretStore *secretStore = nullptr;    ///< else the desktop's secret store
    LoginWordPrompt *loginPrompt = nullptr; ///< else a dialog with hidden input
    QString loginWordFile;                 ///< --login-word-file: the only source when given
    HelpViewer *helpViewer = nullptr;      ///< else the program's own help window
    QString serialDevice{};                ///< --port: the device for this run (empty: the stored setting)
};

/// Shows the manual at the topic of a help context number, or at its contents for 0.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    virtual void showHelp(int context) = 0;
};

} // namespace kw
