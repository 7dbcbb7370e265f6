/*
 * Opens a station window from a station file and equips it with callbacks that ask for the login
 * word and the operator. The callbacks outlive the call that creates them, so they capture the
 * language's offset and build a Language from it each time, instead of holding a reference to the
 * caller's object.
 */
#include "station_launch.h"

#include "login_word_dialog.h"
#include "string_table.h"

#include <QInputDialog>

#include <memory>

namespace kw {

namespace {

constexpr int kOperatorTitle = 5323;
constexpr int kOperatorQuestion = 5330;

} // namespace

StationWindowServices DesktopStationServices(const Language &lang, const QString &loginWordFile, QWidget *dialogParent)
{
    StationWindowServices services;
    const int offset = lang.offset();
    services.loginWord = [offset, loginWordFile, dialogParent] {
        const Language language(offset);
        KeychainSecretStore store;
        QtLoginWordPrompt prompt(language, dialogParent);
        LoginWordRequest request;
        request.languageOffset = offset;
        return ObtainLoginWord(loginWordFile, &store, &prompt, request);
    };
    services.askOperator = [offset, dialogParent](const QString &remembered) -> std::optional<QString> {
        const Language language(offset);
        bool ok = false;
        const QString name = QInputDialog::getText(dialogParent, language.GetResText(kOperatorTitle),
                                                   language.GetResText(kOperatorQuestion), QLineEdit::Normal, remembered, &ok);
        // Cancelling gives no value, while an empty name that was accepted is returned as an empty
        // string.
        if (!ok)
            return std::nullopt;
        return name;
    };
    return services;
}

StationWindow *OpenStationWindow(const QString &path, const Language &lang, const QString &loginWordFile, QWidget *parent,
                                 QString *error)
{
    const StationFileRead read = ReadStationFile(path);
    if (!read.file) {
        if (error)
            *error = StationFileErrorText(read.error, lang);
        return nullptr;
    }
    auto *window = new StationWindow(*read.file, lang, {}, parent);
    // Set after construction because the window itself is the parent of the dialogs.
    window->setServices(DesktopStationServices(lang, loginWordFile, window));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A widget with a parent would be embedded in it; the flag makes it a window of its own that
    // the parent still owns.
    if (parent)
        window->setWindowFlag(Qt::Window);
    return window;
}

} // namespace kw
