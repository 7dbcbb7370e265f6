#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace kw {

class Capsule;
class FileDialogService;
class Language;
class MessageSink;
class PropertiesDialog;
struct OpenProfile;

/// The properties dialog's print buttons: the data sheet to a printer (the system's print
/// dialog), to a preview, or to a PDF file. Each takes over the dialog's comment first and disables
/// its buttons while it runs; a missing printer, a cancelled print dialog and a failed job are said in
/// a message, after which the dialog is usable again.
class SheetCommands : public QObject
{
    Q_OBJECT

public:
    /// identityArrived(id): whether identity row id came from the connected charger; a sheet with a
    /// placeholder in its place would print it as the charger's, so none is made then.
    SheetCommands(const Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                  FileDialogService &files, std::function<bool(int id)> identityArrived, QObject *parent = nullptr);

    void printDataSheet(PropertiesDialog *dialog);
    void preview(PropertiesDialog *dialog);
    void saveAsPdf(PropertiesDialog *dialog);

private:
    /// Takes over the comment; false (with a message) when the identity is not the charger's.
    bool prepare(PropertiesDialog *dialog);

    const Capsule &m_capsule;
    OpenProfile &m_profile;
    const Language &m_lang;
    MessageSink &m_messages;
    FileDialogService &m_files;
    std::function<bool(int id)> m_identityArrived;
};

} // namespace kw
