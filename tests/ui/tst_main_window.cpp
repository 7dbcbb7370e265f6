#include "capsule.h"
#include "main_window.h"
#include "scripted_message_box.h"
#include "string_table.h"

#include <QTest>

using namespace kw;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsAsKennlinie();
    void messagesGoThroughTheService();
};

void TestMainWindow::startsAsKennlinie()
{
    const Language lang(Language::kEnglish);
    Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    MainWindow window(capsule, lang);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.objectName(), "kennlinie");
    QCOMPARE(window.windowTitle(), "OMVIK Kennwerk ZLT5");
}

void TestMainWindow::messagesGoThroughTheService()
{
    const Language lang(Language::kEnglish);
    Capsule capsule;
    MainWindow window(capsule, lang);
    test::ScriptedMessageBox box;
    window.setMessageBoxService(box);
    box.answers = {kAnswerNo};
    QCOMPARE(window.ShowMessageByCode(kMsgSaveProfilePrompt, QString()), int(kAnswerNo));
    QCOMPARE(box.shown.size(), 1);
    QCOMPARE(box.shown.first().caption, "OMVIK Kennwerk ZLT5 V2");
    QCOMPARE(box.shown.first().text, "Would you like to save the current profile?");
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
