/*
 * Drives the dialogs and secondary windows around the editor as a user would: charger info,
 * options, about box, help and program settings. The charger tests connect a LinkedWindow to a
 * charger with a given identity and faults, run the menu commands and compare what the dialog
 * shows and copies. A modal dialog blocks the command that opens it, so its checks are handed to
 * answerModal before that command runs. The help tests tie the context numbers of controls to
 * pages and anchors, and check the manual's links in both languages.
 */
#include "about_dialog.h"
#include "application_font.h"
#include "app_version.h"
#include "charger_info_dialog.h"
#include "editor_layout.h"
#include "help_topics.h"
#include "help_window.h"
#include "linked_window.h"
#include "main_window_fixture.h"
#include "modal_answer.h"
#include "options_window.h"
#include "program_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTest>

// Needed so that the type can be a column of a test table and be read back with QFETCH. The macro
// has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(kw::sim::ChargerIdentity)
Q_DECLARE_METATYPE(kw::ProgramVersion)

using namespace kw;
using kw::test::ChargerFaults;
using kw::test::ChargerIdentity;
using kw::test::LinkedWindow;
using kw::test::MainWindowFixture;

namespace {

// The order counts: the texts are collected in it, so every expected list reads type, serial
// number, production date, firmware version.
const QStringList kInfoBoxes{"TextGerTyp", "TextSerNr", "TextProdDat", "TextFirmwareVers"};

/// What the charger info dialog shows after Extras > Charger info, and what Copy put on the clipboard.
struct InfoShown
{
    QStringList texts;
    QString copied;
};

// Opens the dialog through the menu command and closes it with OK from within the handler. The
// handler fills shown by reference, which works because the command returns only after the dialog
// has closed.
InfoShown showChargerInfo(LinkedWindow &w)
{
    InfoShown shown;
    test::answerModal<ChargerInfoDialog>([&shown](ChargerInfoDialog *dialog) {
        for (const QString &name : kInfoBoxes) {
            auto *box = dialog->findChild<QLineEdit *>(name);
            // A box that is missing or editable puts its name in the list instead of stopping
            // here, so the comparison in the test fails and says which box it was.
            shown.texts << (box && box->isReadOnly() ? box->text() : QStringLiteral("<no read-only %1>").arg(name));
        }
        // Cleared first, so that text left by an earlier copy can't pass for the result of this
        // one. Without a Copy button the result stays empty.
        QApplication::clipboard()->clear();
        if (auto *copy = dialog->findChild<QPushButton *>("CopyButton"))
            copy->click();
        shown.copied = QApplication::clipboard()->text();
        dialog->findChild<QPushButton *>("OKButton")->click();
    });
    w.run("info_zlt");
    return shown;
}

// An anchor name is kept in the character format of a text fragment, so the search walks through
// each fragment of each block until one carries the name.
bool hasAnchor(const QTextDocument *document, const QString &name)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
        }
    }
    return false;
}

// Returns an empty string both for a file that can't be opened and for an empty one; the callers
// treat the two alike, as a missing page.
QString readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestDeviceDialogs : public QObject
{
    Q_OBJECT

private slots:
    void chargerInfoCaptionsAreWhole_data();
    void chargerInfoCaptionsAreWhole();
    void chargerInfoDecodesTheIdentity_data();
    void chargerInfoDecodesTheIdentity();
    void chargerInfoShowsOnlyWhatCameFromTheCharger_data();
    void chargerInfoShowsOnlyWhatCameFromTheCharger();
    void optionWritesThroughOnlyWhenTheUserToggles();
    void optionInCanModeIsShownDisabled();
    void optionsWindowIsSingleAndFollowsTheProfile();
    void versionText_data();
    void versionText();
    void aboutBoxClosesWithEnterAndEscape_data();
    void aboutBoxClosesWithEnterAndEscape();
    void f1OpensTheTopicOfTheFocusedControl_data();
    void f1OpensTheTopicOfTheFocusedControl();
    void manualLinksResolve_data();
    void manualLinksResolve();
    void helpWindowFindsInPage();
    void sendSettingsAreOnUntilTurnedOff();
};

void TestDeviceDialogs::chargerInfoDecodesTheIdentity_data()
{
    QTest::addColumn<ChargerIdentity>("identity");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("texts");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The type number is added to 510, so 9 gives ZLT 519. The date cell holds the day in its high
    // byte and the month in its low byte: 5889 is 0x1701, so day 23, month 1. The firmware number
    // is in hundredths, so 999 reads 9.99.
    QTest::addRow("placeholders") << ChargerIdentity{9, 0, 23456, 5889, 2002, 999} << english
                                  << QStringList{"ZLT 519", "23456", "23.01.2002", "9.99"};
    QTest::addRow("German decimal separator") << ChargerIdentity{9, 0, 23456, 5889, 2002, 999}
                                              << QLocale(QLocale::German, QLocale::Germany)
                                              << QStringList{"ZLT 519", "23456", "23.01.2002", "9,99"};
    QTest::addRow("lowest values") << ChargerIdentity{0, 0, 7, 0x0305, 2004, 0} << english
                                   << QStringList{"ZLT 510", "7", "03.05.2004", "0.00"};
    // The high byte of the type row and the serial's high part change nothing; the rest is capped.
    QTest::addRow("caps") << ChargerIdentity{0x1234, 99, 65535, 0xFFFF, 2100, 65535} << english
                          << QStringList{"ZLT 536", "65535", "31.12.2099", "655.35"};
    QTest::addRow("two decimals") << ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 120} << english
                                  << QStringList{"ZLT 513", "4711", "12.11.2019", "1.20"};
}

void TestDeviceDialogs::chargerInfoDecodesTheIdentity()
{
    QFETCH(ChargerIdentity, identity);
    QFETCH(QLocale, locale);
    QFETCH(QStringList, texts);
    const QLocale previous;
    // The default locale belongs to the whole process, so it must be put back even when a check
    // fails and returns early; the scope guard does that. It is set before the window exists, so
    // everything built afterwards uses it.
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });

    LinkedWindow w(identity, {});
    w.run("connect_zlt");
    QVERIFY(w.action("info_zlt")->isEnabled());
    const InfoShown shown = showChargerInfo(w);
    QCOMPARE(shown.texts, texts);
    QCOMPARE(shown.copied, QStringLiteral("Charger type: %1\nSerial number: %2\nProduction date: %3\nFirmware version: %4")
                               .arg(texts[0], texts[1], texts[2], texts[3]));
    // Connecting and looking at the charger's data must not count as an edit of the profile.
    QVERIFY(!w.profile.modified);
}

void TestDeviceDialogs::chargerInfoShowsOnlyWhatCameFromTheCharger_data()
{
    QTest::addColumn<QSet<int>>("ignored");
    QTest::addColumn<QStringList>("texts");
    const QString error = QStringLiteral("---Error---");
    // Without the last row, nothing counts, although the earlier rows arrived.
    QTest::addRow("firmware row missing") << QSet<int>{kParFirmwareVersion} << QStringList{error, error, error, error};
    // An earlier row that never came would show the capsule's placeholder as the charger's serial number.
    QTest::addRow("serial row missing") << QSet<int>{kParSerialLsb} << QStringList{"ZLT 513", error, "12.11.2019", "1.20"};
    // A missing year spoils the whole date, as day and month alone don't make one, but the other
    // three boxes keep their values.
    QTest::addRow("year row missing") << QSet<int>{kParProductionYear} << QStringList{"ZLT 513", "4711", error, "1.20"};
}

void TestDeviceDialogs::chargerInfoShowsOnlyWhatCameFromTheCharger()
{
    QFETCH(QSet<int>, ignored);
    QFETCH(QStringList, texts);
    ChargerFaults faults;
    faults.ignoreIds = ignored;
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 120}, faults);
    w.run("connect_zlt");
    // The command stays available although rows are missing; the gaps show up only in the dialog.
    QVERIFY(w.action("info_zlt")->isEnabled());
    // Counted after connecting, so that messages from the connection itself don't matter and only
    // those from the dialog would show as a difference.
    const int messages = w.box.shown.size();
    QCOMPARE(showChargerInfo(w).texts, texts);
    QCOMPARE(w.box.shown.size(), messages); // the boxes say it; no message box
    QVERIFY(w.action("connect_zlt")->isEnabled() == false);
}

void TestDeviceDialogs::optionWritesThroughOnlyWhenTheUserToggles()
{
    MainWindowFixture f;
    // A non-zero value counts as on. The 5 survives as long as the box is only shown; once
    // toggled, the option is written as 0 or 1, so the 5 does not come back.
    f.setRaw(kParVentilationBit, 5); // a foreign file's value: on
    f.profile.modified = false;
    f.action("Extra_Options")->trigger();
    OptionsWindow *options = f.window->optionsWindow();
    QVERIFY(options && options->isVisible());
    auto *box = options->findChild<QCheckBox *>("OptCPVentReq");
    QVERIFY(box->isChecked() && box->isEnabled());
    QVERIFY2(!f.profile.modified, "showing the option is no change");
    QCOMPARE(f.raw(kParVentilationBit), 5);

    box->click();
    QCOMPARE(f.raw(kParVentilationBit), 0);
    QVERIFY(f.profile.modified);
    box->click();
    QCOMPARE(f.raw(kParVentilationBit), 1);

    QTest::keyClick(box, Qt::Key_Space); // the keyboard counts as the user too
    QCOMPARE(f.raw(kParVentilationBit), 0);
    options->findChild<QPushButton *>("OptOK")->click();
    // The window may go away only after the event loop has run, so the check is repeated until it
    // has.
    QTRY_VERIFY(!f.window->optionsWindow());
    QCOMPARE(f.raw(kParVentilationBit), 0); // OK undoes nothing
}

void TestDeviceDialogs::optionInCanModeIsShownDisabled()
{
    // Mode 2 is the one that locks the box; 0 and 1 leave it usable. The tick follows the stored
    // value in all three, so a locked box still tells the truth.
    for (int mode : {0, 1, 2}) {
        MainWindowFixture f;
        f.setRaw(kParVentilationBit, 1);
        f.setRaw(kParOperationMode, mode);
        f.window->optionsCommand();
        auto *box = f.window->optionsWindow()->findChild<QCheckBox *>("OptCPVentReq");
        QVERIFY(box->isChecked());
        QCOMPARE(box->isEnabled(), mode != 2);
    }
}

void TestDeviceDialogs::optionsWindowIsSingleAndFollowsTheProfile()
{
    MainWindowFixture f;
    f.window->optionsCommand();
    // A QPointer turns null if the window is destroyed, so the comparison below also notices a
    // second command that replaces the window instead of reusing it.
    QPointer<OptionsWindow> first = f.window->optionsWindow();
    f.window->optionsCommand();
    QCOMPARE(f.window->optionsWindow(), first.data());
    QCOMPARE(f.window->findChildren<OptionsWindow *>().size(), 1);

    // A whole profile shown while the window is open: the box shows that profile's option, not the
    // one before, and the mode it has.
    auto *box = first->findChild<QCheckBox *>("OptCPVentReq");
    QVERIFY(!box->isChecked());
    f.setRaw(kParVentilationBit, 1);
    f.setRaw(kParOperationMode, 2);
    // Cleared after the preparation, so the last check sees only what the refresh itself does to
    // the flag.
    f.profile.modified = false;
    f.window->RefreshGuiFromCapsule(0);
    QVERIFY(box->isChecked());
    QVERIFY(!box->isEnabled());
    QVERIFY(!f.profile.modified);
}

// The last two numbers are joined without a point between them, and the last has at least two
// digits: 2.0.4 gives 2.04, and 2.1.12 gives 2.112.
void TestDeviceDialogs::versionText_data()
{
    QTest::addColumn<ProgramVersion>("version");
    QTest::addColumn<QString>("text");
    QTest::addRow("2.0.4") << ProgramVersion{2, 0, 4} << "Version 2.04";
    QTest::addRow("1.0.7") << ProgramVersion{1, 0, 7} << "Version 1.07";
    QTest::addRow("2.1.12") << ProgramVersion{2, 1, 12} << "Version 2.112";
}

void TestDeviceDialogs::versionText()
{
    QFETCH(ProgramVersion, version);
    QFETCH(QString, text);
    QCOMPARE(VersionText(version), text);
}

void TestDeviceDialogs::aboutBoxClosesWithEnterAndEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("language");
    QTest::addRow("Enter") << int(Qt::Key_Return) << int(Language::kEnglish);
    QTest::addRow("Escape, German") << int(Qt::Key_Escape) << int(Language::kGerman);
}

void TestDeviceDialogs::aboutBoxClosesWithEnterAndEscape()
{
    QFETCH(int, key);
    QFETCH(int, language);
    MainWindowFixture f({}, language);
    const Language lang(language);
    // A failed check inside the handler returns only from the handler. The flag is set after the
    // last of them, so the test also fails if the dialog never appeared.
    bool checked = false;
    test::answerModal<AboutDialog>([&](AboutDialog *about) {
        // Runs however the handler ends. If the dialog is still open then, it is rejected, because
        // aboutCommand would otherwise not return and the test would hang.
        const auto close = qScopeGuard([about] {
            if (about->isVisible()) {
                QTest::qFail("the key did not close the about box", __FILE__, __LINE__);
                about->reject();
            }
        });
        QCOMPARE(about->windowTitle(), lang.GetResText(2000));
        QCOMPARE(about->findChild<QLabel *>("lblTitle")->text(), "OMVIK Kennwerk ZLT5 V2");
        QCOMPARE(about->findChild<QLabel *>("lblVersion")->text(), "Version 2.04");
        QCOMPARE(about->findChild<QLabel *>("lblDescription")->text(), lang.GetResText(2001));
        QVERIFY(!about->findChild<QLabel *>("Label1")->isVisibleTo(about)); // no web address set
        QVERIFY(about->findChild<QLabel *>("lblNotice")->text().contains("QtKeychain"));
        checked = true;
        QTest::keyClick(about, Qt::Key(key));
    });
    f.window->aboutCommand();
    QVERIFY(checked);
}

void TestDeviceDialogs::f1OpensTheTopicOfTheFocusedControl_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("field"); // clicked for the focus; "" for any control that carries the context
    // Every field opens the topic of its area: spin boxes, LEDs and switches too.
    const std::pair<const char *, int> fields[] = {
        {"CWNumEdit1_0", kHelpGeneral},      {"CWNumEdit1_8", kHelpShutdown},     {"num1_1", kHelpSectionLimits},
        {"num1_2", kHelpSectionLimits},      {"LEDButton_1", kHelpStatusHeads},   {"LEDButton_6", kHelpStatusHeads},
        {"BedVorwWert_1", kHelpConditionTypes}, {"BedVorwText_1", kHelpConditionTypes},
        {"AndOrButton_1", kHelpConditionTypes},
    };
    // Each language gets one row per help page, with an empty field name, and one row per named
    // field. The rows with a field check that this very control leads to the topic, not just some
    // control with the same number.
    for (int language : {int(Language::kEnglish), int(Language::kGerman)}) {
        const char *name = language == Language::kGerman ? "de" : "en";
        for (const HelpPage &topic : kHelpPages)
            QTest::addRow("%s %d", name, topic.context) << language << topic.context << QString();
        for (const auto &[field, context] : fields)
            QTest::addRow("%s %s", name, field) << language << context << QString::fromLatin1(field);
    }
}

void TestDeviceDialogs::f1OpensTheTopicOfTheFocusedControl()
{
    QFETCH(int, language);
    QFETCH(int, context);
    QFETCH(QString, field);
    // Two conditions in section 1, so that their fields and the link between them are in sight.
    const int first = SectionBaseId(1);
    // The profile holds a count of 2 and two condition types, three cells apart. Without them the
    // condition fields of the first section would not be visible and could not be clicked.
    MainWindowFixture f(test::profileText({{first + kSecForwardCount, 2},
                                           {first + kSecFirstCondition, kCondVoltageAbove},
                                           {first + kSecFirstCondition + 3, kCondSectionTimeAbove}}),
                        language);
    QVERIFY(f.showWindow());
    QApplication::setActiveWindow(f.window.get());
    // Focus is only given to widgets of the active window, so the test waits for that before it
    // clicks or sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QWidget *control = nullptr;
    if (!field.isEmpty()) {
        // As the user does: the LEDs and the caption boxes take the focus by a click only.
        control = f.child<QWidget>(field);
        QTest::mouseClick(control, Qt::LeftButton);
    } else {
        // A control the user can put the focus on, where one carries the number.
        auto focusable = [](const QWidget *w) { return w->isEnabled() && w->focusPolicy() != Qt::NoFocus; };
        // Takes the first visible control with the number, and changes it only for one that can
        // take the focus when the current choice can't. A label may carry the number too, but it
        // is only the last resort.
        for (QWidget *w : f.window->findChildren<QWidget *>()) {
            if (helpContext(w) == context && w->isVisibleTo(f.window.get())
                && (!control || (!focusable(control) && focusable(w))))
                control = w;
        }
        QVERIFY2(control, "no visible control carries the context number");
        control->setFocus(Qt::OtherFocusReason);
    }
    // For a compound control the focus may land on a child, such as the line edit of a spin box,
    // so that counts as well.
    QVERIFY(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
    // The parts of a field (a spin box's line edit) stand for the field.
    for (const QWidget *part : control->findChildren<QWidget *>())
        QCOMPARE(helpTopicOf(part), context);
    // Sent to the widget that has the focus, as a real key press would be, so the way from there
    // to the topic is tested too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);

    HelpWindow *help = f.window->helpWindow();
    QVERIFY(help && help->isVisible());
    // Every language other than German gets the English manual.
    const bool english = language != Language::kGerman;
    const QUrl expected = HelpUrl(context, english);
    QCOMPARE(help->browser()->source(), expected);
    QVERIFY2(!help->browser()->document()->isEmpty(), qPrintable(expected.toString()));
    // Number 0 stands for the contents, which opens without a particular anchor, so only the other
    // topics are checked for theirs.
    if (context != 0)
        QVERIFY(hasAnchor(help->browser()->document(), QStringLiteral("context-%1").arg(context)));

    // Contents... opens the contents, in the same window.
    f.action("HelpContents")->trigger();
    QCOMPARE(f.window->helpWindow(), help);
    QCOMPARE(help->browser()->source(), HelpUrl(0, english));
}

void TestDeviceDialogs::manualLinksResolve_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("page");
    for (bool english : {false, true}) {
        const QString folder = HelpFolder(english);
        // The rows come from the folder's content, so a page added to the manual is checked
        // without a change here.
        const QStringList pages = QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name);
        for (const QString &page : pages)
            QTest::addRow("%s", qPrintable(folder + '/' + page)) << folder << page;
    }
}

void TestDeviceDialogs::manualLinksResolve()
{
    QFETCH(QString, folder);
    QFETCH(QString, page);
    const QString text = readResource(folder + '/' + page);
    QVERIFY(!text.isEmpty());
    // The other language has the page too, with the same anchors: a topic number opens in either.
    const QString other = folder.endsWith("/en") ? HelpFolder(false) : HelpFolder(true);
    const QString twin = readResource(other + '/' + page);
    QVERIFY2(!twin.isEmpty(), qPrintable(other + '/' + page + " is missing"));
    static const QRegularExpression anchor(QStringLiteral("name=\"([^\"]+)\""));
    // Returns the names sorted, so the two languages may have their anchors in a different order.
    // A name that occurs twice on one page must occur twice on the other.
    auto anchors = [](const QString &html) {
        QStringList names;
        for (const QRegularExpressionMatch &m : anchor.globalMatch(html))
            names << m.captured(1);
        names.sort();
        return names;
    };
    QCOMPARE(anchors(text), anchors(twin));

    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &m : href.globalMatch(text)) {
        const QString link = m.captured(1);
        QVERIFY2(!link.contains(':'), qPrintable(link + ": only links within the manual"));
        // For "page.html#x" the file is page.html and the fragment x. For "#x" the file is empty,
        // and the link points into the page it stands on. Relative parts such as ".." are resolved
        // by cleanPath.
        const QString file = link.section('#', 0, 0);
        const QString fragment = link.section('#', 1);
        const QString target = file.isEmpty() ? folder + '/' + page : QDir::cleanPath(folder + '/' + file);
        const QString targetText = readResource(target);
        QVERIFY2(!targetText.isEmpty(), qPrintable(link + " does not resolve"));
        if (!fragment.isEmpty())
            QVERIFY2(anchors(targetText).contains(fragment), qPrintable(link + ": no such anchor"));
    }
    // A page that serves as a help topic must carry the anchor of its number, because F1 jumps to
    // it. One page may serve several topics.
    for (const HelpPage &topic : kHelpPages) {
        if (page == QLatin1String(topic.page))
            QVERIFY(anchors(text).contains(QStringLiteral("context-%1").arg(topic.context)));
    }
}

void TestDeviceDialogs::helpWindowFindsInPage()
{
    const Language lang(Language::kEnglish);
    HelpWindow help(lang);
    help.showTopic(350);
    const QString text = help.browser()->toPlainText();
    static const QRegularExpression longWord(QStringLiteral("\\b[A-Za-z]{8,}\\b"));
    // The word is taken from the second half of the page, so the test depends on no particular
    // wording. It only needs a word of eight or more letters there.
    const QString word = longWord.match(text, text.size() / 2).captured();
    QVERIFY(!word.isEmpty());
    QVERIFY(help.find(word));
    // With n occurrences, n more searches lead back to this place: for three, the second, the
    // third and then the first again. The count ignores case, as it must match what the search
    // finds.
    const int first = help.browser()->textCursor().position();
    // Past the last one the search goes round to the first again.
    for (int i = 0; i < text.count(word, Qt::CaseInsensitive); ++i)
        QVERIFY(help.find(word));
    QCOMPARE(help.browser()->textCursor().position(), first);
    QVERIFY(!help.find(QStringLiteral("qqzzqqzz")));
}

void TestDeviceDialogs::sendSettingsAreOnUntilTurnedOff()
{
    QTemporaryDir dir;
    // The settings live in a file in a temporary folder, so the test starts without stored values
    // and leaves the user's own settings alone.
    QSettings settings(dir.filePath("kennwerk.ini"), QSettings::IniFormat);
    const SendSettings fresh = SendSettings::load(settings);
    QVERIFY(fresh.readBack && fresh.backup);

    const Language lang(Language::kGerman);
    ProgramSettingsDialog dialog(fresh, lang, nullptr);
    QCOMPARE(dialog.windowTitle(), lang.GetResText(4341));
    auto *readBack = dialog.findChild<QCheckBox *>("ReadBackCheck");
    QVERIFY(readBack->isChecked() && dialog.findChild<QCheckBox *>("BackupCheck")->isChecked());
    readBack->click();
    // The dialog works on its own settings, and the file changes only with this save. Turning one
    // option off must leave the other on.
    dialog.settings().save(settings);
    const SendSettings stored = SendSettings::load(settings);
    QVERIFY(!stored.readBack);
    QVERIFY(stored.backup);
}

void TestDeviceDialogs::chargerInfoCaptionsAreWhole_data()
{
    test::addLanguageAndFontSizeRows();
}

void TestDeviceDialogs::chargerInfoCaptionsAreWhole()
{
    QFETCH(int, language);
    QFETCH(qreal, pointSize);
    // Set before the dialog is built, so that the layout is made with this font size, and kept
    // until the end of the test.
    const test::ApplicationFontSize fontSize(pointSize);
    const Language lang(language);
    ChargerInfoDialog dialog(lang);
    // Each caption whole and left of its box; boxes and buttons inside the dialog.
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        // A label narrower than its size hint would cut its text. The buddy links a caption to its
        // box, so a caption without one fails as well.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        const auto *box = qobject_cast<const QWidget *>(label->buddy());
        QVERIFY(box);
        QVERIFY2(label->geometry().right() < box->x(), qPrintable(label->text()));
    }
    for (const QWidget *widget : dialog.findChildren<QWidget *>())
        QVERIFY2(dialog.rect().contains(widget->geometry()), qPrintable(widget->objectName()));
}

QTEST_MAIN(TestDeviceDialogs)
#include "tst_device_dialogs.moc"
