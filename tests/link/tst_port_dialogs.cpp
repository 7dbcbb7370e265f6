/*
 * Drives the two dialogs for choosing a serial port and entering the charger login word, and the
 * prompt that runs the second one modally. The dialogs are built directly, worked through their
 * child widgets with simulated key presses and clicks, and judged by their state and the values
 * they give back. Children are found by type or object name, so those names are part of what the
 * tests hold fixed. Each data table feeds the test of the same name, one run per row. Texts are
 * compared in German and English, behaviour in English alone.
 */
#include "login_word_dialog.h"
#include "modal_answer.h"
#include "serial_port_dialog.h"
#include "string_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kw;

namespace {

// One port with a description and one without, for both forms of list entry. The order matters:
// the rows of serialPortChoice pick by index, 0 for /dev/ttyUSB0 and 1 for /dev/ttyS0.
const QList<SerialPortDialog::Port> kPorts = {
    {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")},
    {QStringLiteral("/dev/ttyS0"), QString()},
};

const QByteArray kWord = "qzmvtrk";
// Made on first use: the string table is not loaded before main() runs.
const Language &english()
{
    static const Language lang(Language::kEnglish);
    return lang;
}

QPushButton *okButton(QWidget *dialog)
{
    // Takes the first button box below the dialog and does not check for null, so it may be used
    // only on a dialog that has a box with an Ok button.
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

} // namespace

class TestPortDialogs : public QObject
{
    Q_OBJECT

private slots:
    void serialPortChoice_data();
    void serialPortChoice();
    void loginWordIsCheckedAndHidden();
    void textsInTheWindowsLanguage_data();
    void textsInTheWindowsLanguage();
    void loginWordPromptReportsTheChoice_data();
    void loginWordPromptReportsTheChoice();
};

void TestPortDialogs::serialPortChoice_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("pick");     ///< list entry chosen, -1: none
    QTest::addColumn<QString>("typed"); ///< typed over the edit, null: nothing typed
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("okEnabled");
    QTest::addRow("the current port is preselected") << "/dev/ttyUSB0" << -1 << QString() << "/dev/ttyUSB0" << true;
    // /dev/pts/7 is not in kPorts. It must come back from device() although the list still has
    // just its two entries.
    QTest::addRow("an unlisted current device stays") << "/dev/pts/7" << -1 << QString() << "/dev/pts/7" << true;
    QTest::addRow("a listed port with a description") << "/dev/ttyS0" << 0 << QString() << "/dev/ttyUSB0" << true;
    QTest::addRow("a listed port without one") << "/dev/ttyUSB0" << 1 << QString() << "/dev/ttyS0" << true;
    QTest::addRow("a typed path") << "/dev/ttyS0" << -1 << "  /dev/ttyACM0 " << "/dev/ttyACM0" << true;
    // The typed text starts like entry 0 but stops short of it, so it must come back exactly as
    // typed and not as the /dev/ttyUSB0 of the entry picked before.
    QTest::addRow("typed over a listed entry") << "/dev/ttyUSB0" << 0 << "/dev/ttyUSB0 (FT232R" << "/dev/ttyUSB0 (FT232R" << true;
    // Two blanks are not a null string, so the edit is cleared and typed into. Trimmed, they leave
    // an empty device, the one case here in which OK is disabled.
    QTest::addRow("nothing typed") << "/dev/ttyS0" << -1 << "  " << "" << false;
}

void TestPortDialogs::serialPortChoice()
{
    QFETCH(QString, current);
    QFETCH(int, pick);
    QFETCH(QString, typed);
    QFETCH(QString, device);
    QFETCH(bool, okEnabled);

    SerialPortDialog dialog(current, kPorts, english());
    QCOMPARE(dialog.objectName(), QStringLiteral("SerialPortDialog"));
    auto *combo = dialog.findChild<QComboBox *>();
    QVERIFY(combo && combo->isEditable());
    QCOMPARE(combo->count(), kPorts.size());
    QVERIFY(combo->itemText(0).contains(QLatin1String("FT232R USB UART")));
    if (pick >= 0)
        combo->setCurrentIndex(pick);
    if (!typed.isNull()) {
        // The edit already holds the preselected or picked port; without the clear the keys would
        // be added to that text.
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), typed);
    }

    QCOMPARE(dialog.device(), device);
    QCOMPARE(okButton(&dialog)->isEnabled(), okEnabled);
    // Typing is no reason to grow the list.
    QCOMPARE(combo->count(), kPorts.size());
}

void TestPortDialogs::loginWordIsCheckedAndHidden()
{
    LoginWordDialog dialog(true, english());
    // A child widget counts as visible only while its window is shown, so the checks of the
    // problem label need this. show() does not block, unlike exec().
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("loginWordEdit"));
    auto *problem = dialog.findChild<QLabel *>(QStringLiteral("problemLabel"));
    QVERIFY(edit && problem);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);

    // Gives QZMVT, five upper-case letters out of the seven-letter word, which the dialog must
    // refuse.
    const QByteArray wrong = kWord.left(5).toUpper();
    QTest::keyClicks(edit, QString::fromLatin1(wrong));
    QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
    QVERIFY2(dialog.isVisible(), "a wrong word closed the dialog");
    QVERIFY(problem->isVisible());
    QCOMPARE(problem->text(), english().GetResText(4026));
    // Compared without regard to case, so a message that repeats the entry as qzmvt is caught as
    // well.
    QVERIFY2(!problem->text().contains(QString::fromLatin1(wrong), Qt::CaseInsensitive), "the message shows the word");

    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(kWord));
    // The old message must be gone once the new word is typed, before OK is clicked again.
    QVERIFY(!problem->isVisible());
    QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // On a mismatch QVERIFY2 prints only the given text, where QCOMPARE would print both words.
    QVERIFY2(dialog.word() == kWord, "not the typed word");
}

void TestPortDialogs::textsInTheWindowsLanguage_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("portTitle");
    QTest::addColumn<QString>("deviceLabel");
    QTest::addColumn<QString>("loginTitle");
    QTest::addColumn<QString>("remember");
    QTest::addColumn<QString>("cancel");
    QTest::addRow("German") << int(Language::kGerman) << "Serielle Schnittstelle" << "&Gerät:" << "Anmeldewort des Ladegeräts"
                            << "Im Schlüsselbund &merken" << "Abbrechen";
    QTest::addRow("English") << int(Language::kEnglish) << "Serial port" << "&Device:" << "Charger login word"
                             << "&Remember in the secret store" << "Cancel";
}

void TestPortDialogs::textsInTheWindowsLanguage()
{
    QFETCH(int, offset);
    QFETCH(QString, portTitle);
    QFETCH(QString, deviceLabel);
    QFETCH(QString, loginTitle);
    QFETCH(QString, remember);
    QFETCH(QString, cancel);
    const Language lang(offset);

    // Neither dialog is shown in this test, so the texts must be in place once the constructor is
    // done.
    SerialPortDialog port("/dev/ttyS0", kPorts, lang);
    QCOMPARE(port.windowTitle(), portTitle);
    QStringList labels;
    // The label is looked for by its text among all labels of the dialog; the joined list tells on
    // failure what was there instead.
    for (auto *label : port.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(deviceLabel), qPrintable(labels.join('|')));
    QCOMPARE(port.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text(), cancel);

    LoginWordDialog login(true, lang);
    QCOMPARE(login.windowTitle(), loginTitle);
    QCOMPARE(login.findChild<QCheckBox *>(QStringLiteral("rememberCheck"))->text(), remember);
    QCOMPARE(okButton(&login)->text(), "OK");
}

void TestPortDialogs::loginWordPromptReportsTheChoice_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("remember");
    QTest::addRow("kept") << true << true << true << true;
    QTest::addRow("not ticked") << true << false << true << false;
    // The box is ticked although it is not shown: a hidden check box still takes setChecked(), and
    // the tick must not count.
    QTest::addRow("no store to keep it in") << false << true << true << false;
    // Cancelling wins over the tick: no word comes back and nothing is to be remembered.
    QTest::addRow("cancelled") << true << true << false << false;
}

// Runs the modal prompt and answers it the way a user would.
void TestPortDialogs::loginWordPromptReportsTheChoice()
{
    QFETCH(bool, offered);
    QFETCH(bool, ticked);
    QFETCH(bool, accept);
    QFETCH(bool, remember);

    bool checkBoxShown = false;
    // Set up before ask(), because ask() returns only after the dialog has been answered. The
    // lambda holds references to locals of this test, which stay alive until then.
    test::answerModal<LoginWordDialog>([&](LoginWordDialog *dialog) {
        auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("rememberCheck"));
        checkBoxShown = check->isVisible();
        check->setChecked(ticked);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("loginWordEdit")), QString::fromLatin1(kWord));
        if (accept)
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        else
            dialog->reject();
    });

    QtLoginWordPrompt prompt(english());
    // Goes in as whether remembering is offered and comes out as whether the user chose it. In the
    // row "not ticked" it goes in true and comes out false.
    bool keep = offered;
    const std::optional<QByteArray> word = prompt.ask(keep);
    QCOMPARE(checkBoxShown, offered);
    QCOMPARE(word.has_value(), accept);
    if (accept)
        QVERIFY2(*word == kWord, "not the typed word");
    QCOMPARE(keep, remember);
}

QTEST_MAIN(TestPortDialogs)
#include "tst_port_dialogs.moc"
