/*
 * Gathers the texts held by the main window, its options and properties windows, three more
 * dialogs and the load and save requests, and fails on a text that the string table has in German
 * but not in English. One helper builds the German lookup and another reads the widgets; both
 * strip mnemonic marks in the same way, so that equal texts compare equal.
 */
#include "program_settings_for_tests.h"
#include "about_dialog.h"
#include "main_window_fixture.h"
#include "program_settings_dialog.h"
#include "transfer_dialog.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace kw;
using Fixture = test::MainWindowFixture;

namespace {

// "&Abbrechen" becomes "Abbrechen". In "A && B" the second mark goes, which leaves the single
// ampersand that Qt would show.
QString withoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?=[^&])"))).trimmed();
}

/// The German texts of the string table that no English text shares (compared without the mnemonic
/// marks and outer blanks), each with its identifier.
QHash<QString, int> germanOnlyTexts()
{
    QFile file(QStringLiteral(":/kennwerk/strings.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, int> german;
    QSet<QString> english;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const int id = line.left(line.indexOf('\t')).toInt();
        // The file supplies just the identifiers; both texts come from Language, as they do for
        // the windows.
        const QString de = withoutMnemonic(Language(Language::kGerman).GetResText(id));
        const QString en = withoutMnemonic(Language(Language::kEnglish).GetResText(id));
        // An empty text must stay out, or each widget without a title or label would count as
        // German.
        if (!de.isEmpty())
            german.insert(de, id);
        english.insert(en);
    }
    // Removal waits for the whole table, because the English text of a later line can equal the
    // German text of an earlier one.
    for (const QString &text : english)
        german.remove(text);
    return german;
}

/// Every text that a person reads in widget and its children: titles, labels, buttons, menus.
QStringList shownTexts(const QWidget *widget)
{
    QStringList texts{widget->windowTitle()};
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : widget->findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QGroupBox *box : widget->findChildren<QGroupBox *>())
        texts << box->title();
    for (const QLineEdit *box : widget->findChildren<QLineEdit *>()) {
        // Editable boxes are left out: they hold input, not interface text.
        if (box->isReadOnly())
            texts << box->text();
    }
    for (const QAction *action : widget->findChildren<QAction *>())
        texts << action->text();
    for (const QMenu *menu : widget->findChildren<QMenu *>())
        texts << menu->title();
    for (QString &text : texts)
        text = withoutMnemonic(text);
    return texts;
}

} // namespace

class TestEnglishInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useProgramSettings(); }
    void noGermanTextInTheEnglishWindows();
};

void TestEnglishInterface::noGermanTextInTheEnglishWindows()
{
    const QHash<QString, int> german = germanOnlyTexts();
    // An unreadable table gives an empty lookup, with which the final loop would pass without
    // checking anything.
    QVERIFY(german.contains(QStringLiteral("Abbrechen")));

    Fixture f;
    // Both commands run before the window pointers are fetched, since shownTexts dereferences
    // them.
    f.window->optionsCommand();
    f.window->propertiesCommand();
    QList<const QWidget *> windows{f.window.get(), f.window->optionsWindow(), f.window->propertiesDialog()};
    TransferDialog transfer(f.lang);
    ProgramSettingsDialog settings(SendSettings{}, f.lang);
    AboutDialog about(f.lang, QString());
    windows << &transfer << &settings << &about;

    QStringList texts;
    for (const QWidget *window : windows)
        texts << shownTexts(window);
    // The titles of the load and save dialogs.
    f.action("load_profile")->trigger();
    f.action("save_profile")->trigger();
    // Fewer requests would mean that a title went unchecked.
    QCOMPARE(f.dialog.requests.size(), 2);
    for (const FileDialogRequest &request : f.dialog.requests)
        texts << request.title;

    for (const QString &text : texts)
        QVERIFY2(!german.contains(text), qPrintable(QStringLiteral("German text %1: %2").arg(german.value(text)).arg(text)));
}

QTEST_MAIN(TestEnglishInterface)
#include "tst_english_interface.moc"
