/*
 * Opens real message boxes through QtMessageBox and answers them from inside, then checks the
 * answer number, caption, icon, button order and size. show() returns only when its box is closed,
 * so each test first hands test::answerModal a callback and calls show() afterwards. The callback
 * reads what it needs from the box and then presses a key or clicks a button, which lets show()
 * return. The checks come last, on values the callback stored in the test's own variables.
 */
#include "modal_answer.h"
#include "qt_message_box.h"
#include "string_table.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kw;

// addColumn and QFETCH carry the enum in a QVariant, which needs it known as a meta type. The
// macro specialises a Qt template, so it stands at global scope and names the type in full.
Q_DECLARE_METATYPE(kw::MessageButtons)

namespace {

// Presses keys in the box that show() opens, once it is up.
void pressInBox(const QList<int> &keys, QString *caption = nullptr, QString *firstButton = nullptr,
                bool *hasIcon = nullptr)
{
    // The captures are copies because the lambda runs later, inside show(), when this function has
    // returned and its parameters are gone. The copied pointers still point at the caller's
    // variables, which must therefore live until show() returns.
    test::answerModal<QMessageBox>([=](QMessageBox *box) {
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
    void buttonsInOrderWithAccessKeys_data();
    void buttonsInOrderWithAccessKeys();
    void restoreButtonByItsName();
    void boxFitsItsCaptionAndStandsOnItsParent();
};

// Each row gives a button set, one key and the number show() must return: 1 OK, 2 Cancel, 3 Abort,
// 4 Retry, 6 Yes and 7 No, the values Windows uses for its message boxes.
void TestMessageBox::keys_data()
{
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addRow("OK by Enter") << MessageButtons::Ok << int(Qt::Key_Return) << 1;
    QTest::addRow("OK by Escape") << MessageButtons::Ok << int(Qt::Key_Escape) << 1;
    QTest::addRow("Yes is the default") << MessageButtons::YesNo << int(Qt::Key_Return) << 6;
    // Escape leaves this box open, so pressInBox() clicks the default, Yes, and show() returns 6.
    // If Escape counted as No, the result would be 7.
    QTest::addRow("Escape does not answer No") << MessageButtons::YesNo << int(Qt::Key_Escape) << 6;
    QTest::addRow("Retry is the default") << MessageButtons::RetryCancel << int(Qt::Key_Return) << 4;
    QTest::addRow("Escape cancels") << MessageButtons::RetryCancel << int(Qt::Key_Escape) << 2;
    QTest::addRow("Abort is the default") << MessageButtons::AbortRetryIgnore << int(Qt::Key_Return) << 3;
    QTest::addRow("Escape does not abort") << MessageButtons::AbortRetryIgnore << int(Qt::Key_Escape) << 3;
    QTest::addRow("No is the default of a risky question") << MessageButtons::YesNoDefaultNo << int(Qt::Key_Return) << 7;
    QTest::addRow("Escape answers a risky question No") << MessageButtons::YesNoDefaultNo << int(Qt::Key_Escape) << 7;
    QTest::addRow("Enter does not restore") << MessageButtons::RestoreOk << int(Qt::Key_Return) << 1;
    QTest::addRow("Escape does not restore") << MessageButtons::RestoreOk << int(Qt::Key_Escape) << 1;
    QTest::addRow("Yes is the default of the save question") << MessageButtons::YesNoCancel << int(Qt::Key_Return) << 6;
    QTest::addRow("Escape cancels the save question") << MessageButtons::YesNoCancel << int(Qt::Key_Escape) << 2;
}

void TestMessageBox::keys()
{
    QFETCH(MessageButtons, buttons);
    QFETCH(int, key);
    QFETCH(int, answer);
    QtMessageBox service;
    QString caption;
    // Starts as true so that the check below fails unless the callback ran and found a box without
    // an icon.
    bool hasIcon = true;
    // Escape first: a box that ignores it is then closed by its default button.
    pressInBox({key}, &caption, nullptr, &hasIcon);
    QCOMPARE(service.show("Caption", "Text", buttons, QString()), answer);
    QCOMPARE(caption, "Caption");
    QVERIFY(!hasIcon);
}

void TestMessageBox::buttonsInOrderWithAccessKeys_data()
{
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<int>("offset");
    // Texts from left to right, with & before the access key; defaultAt is an index into this
    // list, so 1 in the Restore backup rows means OK.
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("defaultAt");
    QTest::addRow("Abort, Retry, Ignore") << MessageButtons::AbortRetryIgnore << int(Language::kEnglish)
                                          << QStringList{"&Abort", "&Retry", "&Ignore"} << 0;
    QTest::addRow("in German") << MessageButtons::AbortRetryIgnore << int(Language::kGerman)
                               << QStringList{"&Abbrechen", "&Wiederholen", "&Ignorieren"} << 0;
    QTest::addRow("Yes, No") << MessageButtons::YesNo << int(Language::kEnglish) << QStringList{"&Yes", "&No"} << 0;
    QTest::addRow("Yes, No, Cancel") << MessageButtons::YesNoCancel << int(Language::kEnglish)
                                     << QStringList{"&Yes", "&No", "&Cancel"} << 0;
    QTest::addRow("Retry, Cancel") << MessageButtons::RetryCancel << int(Language::kEnglish) << QStringList{"&Retry", "&Cancel"} << 0;
    QTest::addRow("OK") << MessageButtons::Ok << int(Language::kGerman) << QStringList{"OK"} << 0;
    QTest::addRow("Restore backup, OK") << MessageButtons::RestoreOk << int(Language::kEnglish)
                                        << QStringList{"&Restore backup", "OK"} << 1;
    QTest::addRow("Restore backup, OK, German") << MessageButtons::RestoreOk << int(Language::kGerman)
                                                << QStringList{"Sicherung &wiederherstellen", "OK"} << 1;
}

// Left to right as the set names them, on every platform's button order; the first the default, except
// where Enter must not do what cannot be undone.
void TestMessageBox::buttonsInOrderWithAccessKeys()
{
    QFETCH(MessageButtons, buttons);
    QFETCH(int, offset);
    QFETCH(QStringList, labels);
    QFETCH(int, defaultAt);
    const Language lang(offset);
    QtMessageBox service(nullptr, &lang);
    QStringList shown;
    QString defaultLabel;
    // Capturing by reference works here because the callback runs during show() below, while these
    // variables are still alive.
    test::answerModal<QMessageBox>([&](QMessageBox *box) {
        QList<QAbstractButton *> list = box->buttons();
        // buttons() promises no left-to-right order, so the buttons are sorted by their position
        // in the box, which is already laid out.
        std::sort(list.begin(), list.end(), [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        for (QAbstractButton *b : list)
            shown << b->text();
        defaultLabel = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    service.show("Caption", "Text", buttons, QString());
    QCOMPARE(shown, labels);
    QCOMPARE(defaultLabel, labels.at(defaultAt));
}

// Scripts and tests find the restore button by its name; it answers Restore.
void TestMessageBox::restoreButtonByItsName()
{
    QtMessageBox service;
    bool named = false;
    // A box without the named button is closed by its default one, so the test ends with a failed
    // comparison instead of waiting for an answer.
    test::answerModal<QMessageBox>([&named](QMessageBox *box) {
        auto *restore = box->findChild<QPushButton *>("RestoreBackupButton");
        named = restore != nullptr;
        (named ? restore : box->defaultButton())->click();
    });
    QCOMPARE(service.show("Caption", "Text", MessageButtons::RestoreOk, QString()), int(kAnswerRestore));
    QVERIFY(named);
}

void TestMessageBox::boxFitsItsCaptionAndStandsOnItsParent()
{
    QWidget parent;
    parent.setGeometry(200, 150, 900, 700);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QtMessageBox service(&parent);
    const QString caption = QString::fromUtf16(kApplicationTitle);
    int width = 0;
    QPoint centre;
    test::answerModal<QMessageBox>([&](QMessageBox *box) {
        width = box->width();
        centre = box->geometry().center();
        box->defaultButton()->click();
    });
    service.show(caption, "OK?", MessageButtons::Ok, QString());
    const int captionWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption);
    QVERIFY2(width > captionWidth, qPrintable(QStringLiteral("%1 <= %2").arg(width).arg(captionWidth)));
    // The distance is the sum of the horizontal and vertical offsets. With the geometry asked for,
    // the parent's centre is (649, 499): a box centred at (660, 520) is 11 + 21 = 32 away and
    // passes, one at (670, 520) is 42 away and fails.
    QVERIFY2((centre - parent.geometry().center()).manhattanLength() < 40,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
