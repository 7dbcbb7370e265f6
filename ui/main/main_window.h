#pragma once

#include "messages.h"
#include "qt_message_box.h"

#include <QMainWindow>

namespace kw {

class Capsule;
class Language;

/// The main window "kennlinie": home of the profile editor and every command.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(Capsule &capsule, const Language &lang, QWidget *parent = nullptr);

    /// The program's one message routine: composes the message for code and asks the user.
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {});
    /// Where the window's commands report; tests put a scripted service behind it.
    void setMessageBoxService(MessageBoxService &service) { m_reporter = MessageBoxReporter(service, m_lang); }

private:
    Capsule &m_capsule;
    const Language &m_lang;
    QtMessageBox m_messageBox;
    MessageBoxReporter m_reporter;
};

} // namespace kw
