// The profile file commands as menu items: names, shortcuts, what they run, and the busy guard.
#include "capsule.h"
#include "file_commands.h"
#include "open_profile.h"
#include "profile_commands.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace kw;

namespace {

/// A view that only counts refreshes and titles.
struct CountingView : ProfileView
{
    void RefreshGuiFromCapsule(int) override { ++refreshes; }
    void setProfileTitle(const QString &title) override { titles << title; }
    int refreshes = 0;
    QStringList titles;
};

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void itemsRunTheCommandsUnlessBusy();
};

void TestFileCommands::itemsRunTheCommandsUnlessBusy()
{
    Language lang(Language::kEnglish);
    Capsule capsule;
    OpenProfile profile;
    test::RecordingMessages messages;
    test::ScriptedFileDialog dialog;
    CountingView view;
    ProfileCommands commands(capsule, profile, lang, messages, dialog, view, QString());
    QMenu menu;
    FileCommands items(commands, lang);
    items.addTo(&menu);

    QStringList names;
    for (QAction *a : menu.actions())
        names << a->objectName() + ' ' + a->shortcut().toString();
    QCOMPARE(names, QStringList({"new_profile Ctrl+N", "load_profile Ctrl+O", "save_profile Ctrl+S", "save_as "}));
    QVERIFY(!menu.actions().last()->isVisible());

    menu.actions().at(1)->trigger(); // Load: the dialog is asked
    QCOMPARE(dialog.requests.size(), 1);

    items.setIdle(false); // an exchange with the charger runs
    for (QAction *a : menu.actions().mid(0, 3))
        a->trigger();
    QCOMPARE(dialog.requests.size(), 1);
    QCOMPARE(view.refreshes, 0);
    items.setIdle(true);
    menu.actions().at(0)->trigger(); // New
    QCOMPARE(view.refreshes, 1);
}

QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
