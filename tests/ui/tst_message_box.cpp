#include "qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kw;

Q_DECLARE_METATYPE(kw::MessageButtons)

namespace {

// Presses keys in the box that show() opens, once it is up.
void pressInBox(const QList<int> &keys, QString *caption = nullptr, QString *firstButton = nullptr,
                bool *hasIcon = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (caption)
            *caption = box->windowTitle();
        if (firstButton)
            *firstButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (hasIcon)
            *hasIcon = box->icon() != QMessageBox::NoIcon;
        for (int key : keys)
            QTest::keyClick(box, Qt::Key(key));
        // A box that ignored every key is closed with its default button so the test can go on.
        if (box->isVisible())
            box->defaultButton()->click();
    });
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void TestMessageBox::keys_data()
{
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addRow("OK by Enter") << MessageButtons::Ok << int(Qt::Key_Return) << 1;
    QTest::addRow("OK by Escape") << MessageButtons::Ok << int(Qt::Key_Escape) << 1;
    QTest::addRow("Yes is the default") << MessageButtons::YesNo << int(Qt::Key_Return) << 6;
    QTest::addRow("Escape does not answer No") << MessageButtons::YesNo << int(Qt::Key_Escape) << 6;
    QTest::addRow("Retry is the default") << MessageButtons::RetryCancel << int(Qt::Key_Return) << 4;
    QTest::addRow("Escape cancels") << MessageButtons::RetryCancel << int(Qt::Key_Escape) << 2;
    QTest::addRow("Abort is the default") << MessageButtons::AbortRetryIgnore << int(Qt::Key_Return) << 3;
    QTest::addRow("Escape does not abort") << MessageButtons::AbortRetryIgnore << int(Qt::Key_Escape) << 3;
    QTest::addRow("No is the default of a risky question") << MessageButtons::YesNoDefaultNo << int(Qt::Key_Return) << 7;
    QTest::addRow("Escape answers a risky question No") << MessageButtons::YesNoDefaultNo << int(Qt::Key_Escape) << 7;
}

void TestMessageBox::keys()
{
    QFETCH(MessageButtons, buttons);
    QFETCH(int, key);
    QFETCH(int, answer);
    QtMessageBox service;
    QString caption;
    bool hasIcon = true;
    // Escape first: a box that ignores it is then closed by its default button.
    pressInBox({key}, &caption, nullptr, &hasIcon);
    QCOMPARE(service.show("Caption", "Text", buttons, QString()), answer);
    QCOMPARE(caption, "Caption");
    QVERIFY(!hasIcon);
}

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
