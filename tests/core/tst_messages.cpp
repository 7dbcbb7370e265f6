/*
 * Checks the path from a message code to what the user reads and answers. ComposeMessage turns a
 * code, an extra text and a language offset into wording and a set of buttons; MessageBoxReporter
 * shows a message through a box and returns the answer as a number. The tests put a scripted box
 * in place of a real one, so no window opens. The remaining tests cover what the wording rests on:
 * the built-in string table in both languages, the system's error reasons, and the parser for the
 * table's text format.
 */
#include "messages.h"
#include "runtime_errors.h"
#include "scripted_message_box.h"
#include "string_table.h"

#include <QTest>

#include <cerrno>

using namespace kw;

// Lets the button sets travel through the "buttons" test column, which stores its values by way of
// Qt's meta-type system.
Q_DECLARE_METATYPE(kw::MessageButtons)

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void composition_data();
    void composition();
    void showMessageByCode_data();
    void showMessageByCode();
    void everyUsedTextHasBothLanguages();
    void systemReasonsInTheMessagesLanguage_data();
    void systemReasonsInTheMessagesLanguage();
    void stringTableFormat();
};

// Each row gives a code and the extra text that goes with it, then the exact wording and buttons
// expected. What happens to the extra text depends on the code: it may be set inside the sentence,
// placed under it after a blank line, used as the whole message, or ignored.
void TestMessages::composition_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MessageButtons>("buttons");
    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    QTest::addRow("1001 embeds the path") << 1001 << R"(C:\p\a.pfl)" << en << R"('C:\p\a.pfl' is not a valid Profile file)" << MessageButtons::Ok;
    QTest::addRow("1100") << 1100 << "" << en << "Connection can't be established" << MessageButtons::RetryCancel;
    // The extra text follows after an empty line; with an empty text, as in the row above, the
    // blank line is left out too.
    QTest::addRow("1100 with the port under it") << 1100 << "Port /dev/ttyS0 is open." << en
                                                 << "Connection can't be established\n\nPort /dev/ttyS0 is open."
                                                 << MessageButtons::RetryCancel;
    QTest::addRow("1161 lost connection") << 1161 << "Port /dev/ttyS0: gone" << en
                                          << "Connection to the charger lost\n\nPort /dev/ttyS0: gone" << MessageButtons::Ok;
    QTest::addRow("1161 lost connection, German") << 1161 << "" << de << "Verbindung zum Ladegerät verloren"
                                                  << MessageButtons::Ok;
    // Same wording as 1100 but with a plain OK, so this code offers no retry.
    QTest::addRow("1162 port failed at connect") << 1162 << "Port /dev/ttyS0 could not be opened: busy" << en
                                                 << "Connection can't be established\n\nPort /dev/ttyS0 could not be "
                                                    "opened: busy"
                                                 << MessageButtons::Ok;
    QTest::addRow("1101 embeds the key") << 1101 << "Max_Lade_Strom" << en << "Profile property 'Max_Lade_Strom' can't be received" << MessageButtons::AbortRetryIgnore;
    QTest::addRow("1102 embeds the key") << 1102 << "Max_Lade_Strom" << en << "Profile property 'Max_Lade_Strom' can't be sent" << MessageButtons::AbortRetryIgnore;
    QTest::addRow("1110") << 1110 << "" << en << "Send profile can't be performed, restart required" << MessageButtons::Ok;
    QTest::addRow("1111") << 1111 << "" << en << "Restart required to activate new profile" << MessageButtons::Ok;
    QTest::addRow("1120") << 1120 << "" << en << "No more conditions possible" << MessageButtons::Ok;
    QTest::addRow("1130") << 1130 << "" << en << "Would you like to save the current profile?" << MessageButtons::YesNoCancel;
    QTest::addRow("1130 German") << 1130 << "" << de << "Wollen Sie die aktuelle Kennlinie speichern?" << MessageButtons::YesNoCancel;
    QTest::addRow("1131") << 1131 << "" << en << "No connection to ZLT" << MessageButtons::Ok;
    QTest::addRow("1132") << 1132 << "" << en << "CAUTION: Firmware version of the ZLT is not fully compatible with this version of Kennwerk. Please update firmware, use previous Kennwerk version or call OMVIK for more information." << MessageButtons::Ok;
    // The extra text holds both the line number and the reason, and is set into the sentence as
    // one piece. No is the default button, so a hasty Enter does not open a file that was read in
    // part.
    QTest::addRow("1140 reading stopped") << 1140 << "19 (number too large)" << en << "Reading stopped at line 19 (number too large). Later values were not read. Open it anyway?" << MessageButtons::YesNoDefaultNo;
    QTest::addRow("1140 German") << 1140 << "19 (Zahl zu groß)" << de << "Das Lesen endete in Zeile 19 (Zahl zu groß). Spätere Werte wurden nicht gelesen. Trotzdem öffnen?" << MessageButtons::YesNoDefaultNo;
    QTest::addRow("1141 folder") << 1141 << "/p/a.pfl" << en << "'/p/a.pfl' is a folder" << MessageButtons::Ok;
    QTest::addRow("1142 not a regular file") << 1142 << "/dev/null" << en << "'/dev/null' is not a regular file" << MessageButtons::Ok;
    QTest::addRow("1143 too large") << 1143 << "/p/a.pfl" << en << "'/p/a.pfl' is larger than 1 MiB; a profile file is about 5 kB" << MessageButtons::Ok;
    QTest::addRow("1153 PDF not written") << 1153 << "/tmp/ZLT513-4711.pdf" << en << "'/tmp/ZLT513-4711.pdf' was not written; a file there is left as it was." << MessageButtons::Ok;
    QTest::addRow("1150 no printer, German") << 1150 << "" << de << "Es ist kein Drucker eingerichtet. Mit \"Als PDF speichern...\" lässt sich das Datenblatt als Datei ablegen." << MessageButtons::Ok;
    QTest::addRow("1144 comment too long") << 1144 << "1012" << en << "The profile can't be saved: its comment is too long to be read back. A profile file holds at most 1012 comment lines." << MessageButtons::Ok;
    // The report is composed by the caller and passes through unchanged; the code adds the button
    // that offers the backup.
    QTest::addRow("1159 report offering the backup") << 1159 << "Sending stopped." << en << "Sending stopped."
                                                     << MessageButtons::RestoreOk;
    QTest::addRow("1160 mismatch offering the backup") << 1160 << "Mode" << en
                                                       << "The send failed: read back, the charger's profile differs in: Mode"
                                                       << MessageButtons::RestoreOk;
    QTest::addRow("8005 port in use") << 8005 << "" << en << "Serial port is already in use by another application" << MessageButtons::Ok;
    // Codes 8000 to 8021 share one wording, apart from those with a text of their own such as
    // 8005. The rows test both ends of the range and the first code beyond it.
    QTest::addRow("8000 first port error") << 8000 << "" << en << "Serial port is not ready" << MessageButtons::Ok;
    QTest::addRow("8012 port error") << 8012 << "" << en << "Serial port is not ready" << MessageButtons::Ok;
    QTest::addRow("8021 last port error") << 8021 << "" << en << "Serial port is not ready" << MessageButtons::Ok;
    QTest::addRow("8022 beyond the port errors") << 8022 << "" << en << "Unknown error '8022' occurred" << MessageButtons::Ok;
    // An unlisted code is named in the message, but the extra text that came with it is dropped.
    QTest::addRow("1050 unlisted own code") << 1050 << "ignored" << en << "Unknown error '1050' occurred" << MessageButtons::Ok;
    QTest::addRow("unlisted code in German") << 1050 << "" << de << "Unbekannter Fehler '1050' aufgetreten'" << MessageButtons::Ok;
    QTest::addRow("31036") << 31036 << "" << en << "File can't be saved" << MessageButtons::Ok;
    QTest::addRow("31037") << 31037 << "" << en << "File can't be loaded" << MessageButtons::Ok;
    // A cancelled dialog is not an error: the empty text and the missing buttons mean that there
    // is nothing to show.
    QTest::addRow("32755 cancelled dialog") << 32755 << "" << en << "" << MessageButtons::None;
    QTest::addRow("53 run-time error") << 53 << "" << en << "File not found" << MessageButtons::Ok;
    QTest::addRow("61 run-time error") << 61 << "" << en << "Disk full" << MessageButtons::Ok;
    QTest::addRow("76 run-time error") << 76 << "" << en << "Path not found" << MessageButtons::Ok;
    // An unknown number among the run-time errors gets this general sentence without the number,
    // unlike 1050 or 8022, which are reported as unknown errors by number.
    QTest::addRow("unknown run-time error") << 999 << "" << en << "Application-defined or object-defined error" << MessageButtons::Ok;
    QTest::addRow("53 run-time error, German") << 53 << "" << de << "Datei nicht gefunden" << MessageButtons::Ok;
    // With a run-time error the extra text follows after a colon, on the same line.
    QTest::addRow("70 run-time error names the file, German") << 70 << "/p/a.pfl" << de
                                                           << "Zugriff verweigert: /p/a.pfl" << MessageButtons::Ok;
    QTest::addRow("unknown run-time error, German") << 999 << "" << de << "Anwendungs- oder objektdefinierter Fehler"
                                                    << MessageButtons::Ok;
}

void TestMessages::composition()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QString, message);
    QFETCH(MessageButtons, buttons);
    const ComposedMessage composed = ComposeMessage(code, text, offset);
    QCOMPARE(composed.text, message);
    QCOMPARE(composed.buttons, buttons);
}

// The script holds the answers the box will give, "boxes" how many boxes must appear, and "answer"
// the number returned to the caller: 1 for OK, 2 cancel, 4 retry, 5 ignore, 6 yes, 7 no, 8
// restore.
void TestMessages::showMessageByCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("answer");
    QTest::addRow("OK box") << 1131 << QList<int>{} << 1 << 1;
    QTest::addRow("save prompt yes") << 1130 << QList<int>{kAnswerYes} << 1 << 6;
    QTest::addRow("save prompt no") << 1130 << QList<int>{kAnswerNo} << 1 << 7;
    QTest::addRow("save prompt cancel") << 1130 << QList<int>{kAnswerCancel} << 1 << 2;
    // Retry is not among this prompt's buttons. The reporter turns such an answer into yes (6), so
    // callers have just three cases to handle.
    QTest::addRow("save prompt never answers outside yes/no/cancel") << 1130 << QList<int>{kAnswerRetry} << 1 << 6;
    QTest::addRow("retry") << 1100 << QList<int>{kAnswerRetry} << 1 << 4;
    QTest::addRow("cancel") << 1100 << QList<int>{kAnswerCancel} << 1 << 2;
    QTest::addRow("ignore") << 1102 << QList<int>{kAnswerIgnore} << 1 << 5;
    QTest::addRow("restore") << 1159 << QList<int>{kAnswerRestore} << 1 << 8;
    // Closing the box comes back as 1, the plain OK, and not as cancel. A caller can therefore
    // start a restore on 8 alone.
    QTest::addRow("a closed restore offer restores nothing") << 1159 << QList<int>{kAnswerCancel} << 1 << 1;
    // Code 1105 does not offer the backup, so a restore answer must not get through and is
    // returned as 1.
    QTest::addRow("restore is no answer to a plain report") << 1105 << QList<int>{kAnswerRestore} << 1 << 1;
    // No box opens, yet the caller still gets an answer, the same 1 as for OK.
    QTest::addRow("cancelled dialog shows nothing") << 32755 << QList<int>{} << 0 << 1;
}

void TestMessages::showMessageByCode()
{
    QFETCH(int, code);
    QFETCH(QList<int>, script);
    QFETCH(int, boxes);
    QFETCH(int, answer);
    test::ScriptedMessageBox box;
    box.answers = script;
    const Language lang(Language::kEnglish);
    MessageBoxReporter reporter(box, lang);
    // The third argument is the technical detail. It is handed to the box apart from the message
    // text, as checked below.
    QCOMPARE(reporter.ShowMessageByCode(code, QString(), QStringLiteral("detail")), answer);
    QCOMPARE(box.shown.size(), boxes);
    // A row that expects no box leaves the list empty, and first() must not be called on an empty
    // list.
    if (boxes > 0) {
        QCOMPARE(box.shown.first().caption, "OMVIK Kennwerk ZLT5 V2");
        QCOMPARE(box.shown.first().detail, "detail");
    }
}

// Guards against an id that has a text in one language but not in the other. German texts sit at
// the id itself, English ones at the id plus the English offset. A text newly used by the program
// has to be added to the lists here to be covered.
void TestMessages::everyUsedTextHasBothLanguages()
{
    const StringTable &table = StringTable::builtIn();
    // First and last id of each run, both included: {1001, 1002} stands for two ids, {4386, 4386}
    // for one.
    const QList<std::pair<int, int>> groups = {
        {1001, 1002}, {1010, 1017}, {1030, 1032}, {1050, 1053}, {1070, 1073}, {1090, 1092},
        {1100, 1112}, {1120, 1126}, {1140, 1144}, {4330, 4335}, {4340, 4348}, {4350, 4375}, {4380, 4383}, {4386, 4386}, {1200, 1208}, {2000, 2003}, {2100, 2104},
        {2200, 2203}, {3001, 3010}, {3020, 3022}, {3050, 3052}, {3100, 3103}, {3105, 3107},
        {3200, 3201}, {4510, 4515}, {4520, 4545}, {4550, 4558}, {4700, 4723}, {4730, 4739},
    };
    // Ids that stand alone or in short runs; the ranges above are appended to this list.
    QList<int> ids{1310, 1311, 1320, 1321, 1330, 1341, 1351, 1352, 1361, 1362,
                   2300, 2310, 2311, 2400, 2410, 2500, 2510, 2520, 2521, 3030};
    for (const auto &[first, last] : groups) {
        for (int id = first; id <= last; ++id)
            ids.append(id);
    }
    for (int id : ids) {
        // The id is the failure message, since the check itself would not say which entry is
        // empty.
        QVERIFY2(!table.entry(id).isEmpty(), qPrintable(QString::number(id)));
        QVERIFY2(!table.entry(id + Language::kEnglish).isEmpty(), qPrintable(QString::number(id + Language::kEnglish)));
    }
    // Texts whose blanks and bars matter.
    QCOMPARE(table.entry(13100), "Profiles (*.pfl)|*.pfl");
    // The bars separate a filter's name from its pattern, so losing one would change how the
    // filter is split.
    QCOMPARE(table.entry(13101), "All files (*.*)|*.*|");
    // The blank at the end belongs to the text, as do the two blanks before the unit in the text
    // below. Trimming the table's entries would break both.
    QCOMPARE(table.entry(11091), "Connected ");
    QCOMPARE(table.entry(1320), "Temperatur überschritten  [°C]");
}

// Common reasons have a German wording of their own. English, and German for reasons without such
// a wording, use the text that the system supplies.
void TestMessages::systemReasonsInTheMessagesLanguage_data()
{
    QTest::addColumn<int>("osError");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("reason");
    QTest::addRow("disk full, German") << ENOSPC << int(Language::kGerman) << QString::fromUtf8("Kein Platz mehr auf dem Datenträger");
    QTest::addRow("no permission, German") << EACCES << int(Language::kGerman) << "Keine Berechtigung";
    // The expected text is asked from the system at run time, because its wording differs between
    // platforms.
    QTest::addRow("English: the system's text") << ENOSPC << int(Language::kEnglish) << qt_error_string(ENOSPC);
    // EXDEV stands for the reasons without a German wording: the system's text is better than
    // none.
    QTest::addRow("a rare reason stays the system's") << EXDEV << int(Language::kGerman) << qt_error_string(EXDEV);
}

void TestMessages::systemReasonsInTheMessagesLanguage()
{
    QFETCH(int, osError);
    QFETCH(int, offset);
    QTEST(SystemErrorText(osError, offset), "reason");
}

void TestMessages::stringTableFormat()
{
    QString error;
    // Four lines: a comment, an empty line, one good row and one without columns. The good row has
    // an id, a first text with escapes and a second text with blanks around it, and it ends in a
    // carriage return.
    const StringTable table = StringTable::fromTsv("# comment\n\n5\tA\\tb\\nc\\\\\t  E  \r\nbroken line\n", &error);
    QCOMPARE(table.entry(5), "A\tb\nc\\");
    // The second column is found at the id plus 10000. Its blanks survive, while the carriage
    // return at the line's end does not.
    QCOMPARE(table.entry(10005), "  E  ");
    // Comments and empty lines count, so the number matches what an editor shows. The bad line is
    // reported without losing the row before it.
    QVERIFY(error.contains("line 4"));
    // One row makes two entries, one for each language.
    QCOMPARE(table.size(), 2);
}

QTEST_APPLESS_MAIN(TestMessages)
#include "tst_messages.moc"
