#pragma once

#include "capsule.h"
#include "charger_model.h"
#include "login_word.h"
#include "main_window.h"
#include "model_channel.h"
#include "open_profile.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "settle_link.h"
#include "string_table.h"

#include <QAction>
#include <QTest>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kw::test {

using sim::ChargerFaults;
using sim::ChargerIdentity;
using sim::ChargerModel;
using sim::ModelChannel;

inline const QByteArray kWord = QByteArrayLiteral("qwertzu");

/// A login prompt that answers from a script and counts how often it was asked.
struct ScriptedPrompt : LoginWordPrompt
{
    struct Answer
    {
        QByteArray word;
        bool remember = false;
    };
    QList<Answer> answers;
    int asked = 0;
    std::optional<QByteArray> ask(bool &remember) override
    {
        ++asked;
        if (answers.isEmpty())
            return std::nullopt;
        const Answer a = answers.takeFirst();
        remember = remember && a.remember;
        return a.word;
    }
};

/// The main window on an in-process charger, with the login word in the secret store.
struct LinkedWindow
{
    explicit LinkedWindow(ChargerFaults faults = {}, int turnaroundMs = 0, const QByteArray &storedWord = kWord,
                          const QString &wordFile = QString())
        : LinkedWindow(ChargerIdentity{}, faults, turnaroundMs, storedWord, wordFile)
    {
    }
    LinkedWindow(const ChargerIdentity &identity, ChargerFaults faults, int turnaroundMs = 0,
                 const QByteArray &storedWord = kWord, const QString &wordFile = QString())
        : model(kWord, identity, faults), channel(model, turnaroundMs)
    {
        capsule.condTypes().InitCondTypeTable(lang);
        if (!storedWord.isEmpty())
            store.entries.insert(QLatin1String(kLoginWordKey), storedWord);
        WindowServices services{&box, &dialog, &channel, &store, &prompt, wordFile};
        window = std::make_unique<MainWindow>(capsule, lang, profile, folder.path(), services);
        // Silent chargers cost milliseconds here; the real timing has a test of its own in the link's tests.
        window->link().setTiming(LinkTiming{20, 20, 1, 1});
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    /// Chooses the menu command name and lets what it starts on the line run to its end.
    void run(const char *name)
    {
        action(name)->trigger();
        SettleLink(*window);
    }
    QList<QByteArray> frames() const
    {
        QList<QByteArray> list;
        for (const auto &r : model.log()) {
            if (r.fromTool && !r.isText)
                list << r.bytes;
        }
        return list;
    }
    QTemporaryDir folder;
    Language lang{Language::kEnglish};
    ChargerModel model;
    ModelChannel channel;
    MemorySecretStore store;
    ScriptedPrompt prompt;
    Capsule capsule;
    OpenProfile profile;
    test::ScriptedMessageBox box;
    test::ScriptedFileDialog dialog;
    std::unique_ptr<MainWindow> window;
};

} // namespace kw::test
