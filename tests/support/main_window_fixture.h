#pragma once

#include "capsule.h"
#include "main_window.h"
#include "nominal_voltage_dialog.h"
#include "num_edit.h"
#include "profile_file.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kw::test {

/// A main window on fresh state, with scripted message box and file dialog, in its own program folder.
struct MainWindowFixture
{
    explicit MainWindowFixture(const QByteArray &defaultIni = {}, int language = Language::kEnglish)
        : lang(language)
    {
        capsule.condTypes().InitCondTypeTable(lang);
        if (!defaultIni.isEmpty()) {
            QFile file(folder.filePath("default.ini"));
            if (file.open(QIODevice::WriteOnly))
                file.write(defaultIni);
        }
        WindowServices services;
        services.messageBox = &box;
        services.fileDialog = &dialog;
        window = std::make_unique<MainWindow>(capsule, lang, profile, folder.path(), services);
    }

    /// The window's control of that name. A missing control fails the running test (by an exception
    /// that QTest reports), instead of handing back a null pointer that crashes the suite.
    template <typename T>
    T *child(const QString &name) const
    {
        T *widget = window->findChild<T *>(name);
        if (!widget) {
            const QByteArray what = "no control " + name.toUtf8();
            QTest::qFail(what.constData(), __FILE__, __LINE__);
            throw std::runtime_error(what.toStdString());
        }
        return widget;
    }
    NumEdit *edit(int j) const { return child<NumEdit>(QStringLiteral("CWNumEdit1_%1").arg(j)); }
    QAction *action(const char *name) const { return child<QAction>(QLatin1String(name)); }
    int raw(int id) const { return capsule.GetDataFromCapsule(HiByte(id), LoByte(id)); }
    void setRaw(int id, int value) { capsule.PutDataToCapsule(HiByte(id), LoByte(id), value); }

    /// Shows the window and waits until it is on screen.
    bool showWindow() const
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    /// Types text into an editor and confirms it with Enter, as a user does.
    static void type(NumEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    /// The nominal-voltage dialog waits in an event loop of its own; this answers it from inside that
    /// loop. Call it before the change. whileOpen runs first, with the dialog still waiting; then
    /// answer(dialog) closes it (by default a click on the button named button).
    void answerNominalVoltage(const QString &button,
                              std::function<void(NominalVoltageDialog *)> whileOpen = {},
                              std::function<void(NominalVoltageDialog *)> answer = {})
    {
        // A check in this timer cannot end the dialog's wait: a failure is recorded for the running
        // test and the dialog is closed, so the test goes on and fails instead of hanging.
        QTimer::singleShot(0, window.get(), [this, button, whileOpen, answer] {
            NominalVoltageDialog *open = window->nominalVoltageDialog();
            if (!open) {
                QTest::qFail("the nominal-voltage dialog is not open", __FILE__, __LINE__);
                return;
            }
            ++nominalVoltageDialogs;
            if (whileOpen)
                whileOpen(open);
            if (answer) {
                answer(open);
            } else if (auto *b = open->findChild<QPushButton *>(button)) {
                QTest::mouseClick(b, Qt::LeftButton);
            } else {
                QTest::qFail(qPrintable(QStringLiteral("no button %1").arg(button)), __FILE__, __LINE__);
                open->close();
            }
        });
    }

    QTemporaryDir folder;
    Language lang;
    Capsule capsule;
    OpenProfile profile;
    ScriptedMessageBox box;
    ScriptedFileDialog dialog;
    std::unique_ptr<MainWindow> window;
    int nominalVoltageDialogs = 0; ///< dialogs that answerNominalVoltage found open
};

/// A profile file holding the built-in profile with the given raw values changed.
inline QByteArray profileText(const std::initializer_list<std::pair<int, int>> &rawValues)
{
    Capsule capsule;
    for (const auto &[id, value] : rawValues)
        capsule.PutDataToCapsule(HiByte(id), LoByte(id), value);
    return FormatProfileFile(capsule, QString());
}

} // namespace kw::test
