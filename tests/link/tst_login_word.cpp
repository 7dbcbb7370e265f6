/*
 * Checks how a login word is validated, read from a file or pipe, chosen among its sources and
 * wiped from memory. The sources are tried in the order file, secret store, prompt; a file that
 * was named but holds no valid word ends the search with an error. A scripted prompt and a store
 * in memory take the place of the user and the desktop, so each row can see who was asked and what
 * was kept. Several tests also check that the texts meant for the user do not contain the word
 * itself.
 */
#include "login_word.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kw;

// Lets the enum be a test data column; the macro has to stand at global scope.
Q_DECLARE_METATYPE(kw::LoginWordSource)

namespace {

// Made-up words. Even so no check below puts a word into its failure output: they compare with
// QVERIFY, which prints no values, and never with QCOMPARE.
const QByteArray kWord = "qzmvtrk";
// A second valid word, placed in the source that must lose, so that taking the wrong source shows
// up as a wrong word.
const QByteArray kOtherWord = "hplxwen";

/// A prompt that answers from the test and records how it was asked.
class ScriptedPrompt : public LoginWordPrompt
{
public:
    // Left unset, it means that the user cancels.
    std::optional<QByteArray> answer;
    bool wantsRemember = false;
    int asked = 0;
    bool offeredRemember = false;

    std::optional<QByteArray> ask(bool &remember) override
    {
        ++asked;
        // The offer has to be read before the next line overwrites it with the user's choice.
        offeredRemember = remember;
        remember = wantsRemember;
        return answer;
    }
};

} // namespace

class TestLoginWord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validation_data();
    void validation();
    void file_data();
    void file();
    void unreadableFile_data();
    void unreadableFile();
    void aPipeGivesItsWord();
    void fileErrorsInTheWindowsLanguage_data();
    void fileErrorsInTheWindowsLanguage();
    void sources_data();
    void sources();
    void wipeReachesSharedCopies();

private:
    QString writeFile(const QByteArray &content);
    // Shared by all rows and removed with its content when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Runs once before the other tests; if it fails, Qt Test runs none of them.
void TestLoginWord::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Writes the content under a new number on each call, so rows never overwrite each other's files.
// Returns the path, or a null string if opening or writing fails.
QString TestLoginWord::writeFile(const QByteArray &content)
{
    QFile file(m_dir.filePath(QStringLiteral("word-%1.txt").arg(++m_files)));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

void TestLoginWord::validation_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("problem"); ///< a part of the expected text; empty: valid
    QTest::addRow("seven lower-case letters") << kWord << "";
    // Covers both ends of the permitted range of letters, a and z.
    QTest::addRow("all of a to z") << QByteArray("azazazz") << "";
    QTest::addRow("empty") << QByteArray() << "is empty";
    QTest::addRow("too short") << kWord.left(6) << "has 6 characters, not 7";
    QTest::addRow("too long") << kWord + "x" << "has 8 characters, not 7";
    QTest::addRow("upper case") << kWord.toUpper() << "upper-case";
    QTest::addRow("one upper-case letter") << "Q" + kWord.mid(1) << "upper-case";
    // The length stays at 7 in this row and the next, so only the foreign character can be the
    // cause.
    QTest::addRow("digit") << kWord.left(6) + "7" << "other than the letters a to z";
    QTest::addRow("blank inside") << kWord.left(3) + " " + kWord.mid(4) << "other than the letters a to z";
    // Seven characters, but eight bytes in UTF-8. The row asks only for the complaint about the
    // letters and leaves open whether the length is named too.
    QTest::addRow("letter beyond ASCII") << QByteArray("qzm\xc3\xa9trk") << "other than the letters a to z";
    // Two faults at once must come in one text, length first.
    QTest::addRow("short and upper case") << kWord.left(4).toUpper() << "has 4 characters, not 7 and contains upper-case";
}

void TestLoginWord::validation()
{
    QFETCH(QByteArray, word);
    QFETCH(QString, problem);
    const QString found = LoginWordProblem(word);
    QVERIFY2(found.contains(problem), qPrintable(found));
    // Needed besides the check above, because every string contains the empty one: a valid word
    // must give no text at all.
    QCOMPARE(found.isEmpty(), problem.isEmpty());
    QCOMPARE(IsValidLoginWord(word), problem.isEmpty());
    // The problem text must not repeat the word. An empty word is left out, since every text
    // contains it.
    if (!word.isEmpty())
        QVERIFY(!found.contains(QString::fromLatin1(word), Qt::CaseInsensitive));
}

// Only the first line counts, after a byte-order mark, blanks and the line end have been taken
// off.
void TestLoginWord::file_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::addRow("the word alone") << kWord << true;
    QTest::addRow("with a line end") << kWord + "\n" << true;
    QTest::addRow("CR LF and more lines") << kWord + "\r\nsecond line\n" << true;
    QTest::addRow("blanks around it") << "  " + kWord + " \t\n" << true;
    QTest::addRow("byte-order mark first") << "\xEF\xBB\xBF" + kWord + "\n" << true;
    QTest::addRow("too short") << kWord.left(5) + "\n" << false;
    QTest::addRow("upper case") << kWord.toUpper() + "\n" << false;
    QTest::addRow("empty file") << QByteArray() << false;
    // An empty first line is not skipped: the valid word on the second line must not be used.
    QTest::addRow("empty first line") << "\n" + kWord + "\n" << false;
    QTest::addRow("a long first line") << QByteArray(10000, 'a') << false;
}

void TestLoginWord::file()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    const QString path = writeFile(content);
    QVERIFY(!path.isEmpty());

    const LoginWordRead read = ReadLoginWordFile(path);
    QCOMPARE(read.word.has_value(), valid);
    if (valid) {
        QVERIFY(read.word == kWord);
        QVERIFY(read.error.isEmpty());
        return;
    }
    // The error must name the file, so the user knows which one to mend, but must not show what it
    // holds.
    QVERIFY(read.error.contains(path));
    // trimmed() also drops leading empty lines, so in the row with the empty first line this is
    // the word on the second line, which must stay out of the error as well.
    const QByteArray firstLine = content.trimmed().split('\n').value(0).trimmed();
    if (!firstLine.isEmpty())
        QVERIFY2(!read.error.contains(QString::fromLatin1(firstLine.left(7)), Qt::CaseInsensitive),
                 "the error shows the file's content");
}

void TestLoginWord::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::addRow("missing") << "no-such-file" << "does not exist";
    QTest::addRow("a folder") << "." << "is a folder";
    // Opened as they are, these would hold the program for ever.
    QTest::addRow("a fifo that nobody writes") << "fifo" << "is a fifo that gave nothing within 2 s";
    QTest::addRow("a device") << "/dev/zero" << "is not a regular file";
}

// Reads something that is not a plain file and expects an error within a bounded time instead of a
// word.
void TestLoginWord::unreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    // The function runs once per row in the same folder, so mkfifo fails from the second row on
    // because the fifo is already there; the second condition accepts that.
    QVERIFY(QProcess::execute("mkfifo", {m_dir.filePath("fifo")}) == 0 || QFileInfo::exists(m_dir.filePath("fifo")));
    const QString path = name.startsWith('/') ? name : m_dir.filePath(name);
    QElapsedTimer took;
    took.start();
    const LoginWordRead read = ReadLoginWordFile(path);
    // The fifo row waits 2 s by its own message; 10 s leaves room for a slow machine.
    QVERIFY(took.elapsed() < 10'000);
    QVERIFY(!read.word);
    QVERIFY2(read.error.contains(problem), qPrintable(read.error));
}

void TestLoginWord::aPipeGivesItsWord()
{
    // --login-word-file <(pass show charger): a pipe whose writer comes a moment later.
    const QString fifo = m_dir.filePath("pipe");
    QCOMPARE(QProcess::execute("mkfifo", {fifo}), 0);
    QProcess writer;
    // The shell opens the fifo only for printf, after the sleep, so reading starts while there is
    // no writer yet. The 0.3 s lie well within the 2 s after which a silent fifo is given up. The
    // second line shows that a pipe, too, gives only its first line.
    writer.start("sh", {"-c", "sleep 0.3; printf '" + QString::fromLatin1(kWord) + "\\nsecond line\\n' > " + fifo});
    QVERIFY(writer.waitForStarted());
    const LoginWordRead read = ReadLoginWordFile(fifo);
    QVERIFY(writer.waitForFinished());
    QVERIFY2(read.word, qPrintable(read.error));
    QCOMPARE(*read.word, kWord);
}

// The whole text as the connect box's detail shows it; content null: no file of that name.
void TestLoginWord::fileErrorsInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("error");
    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    QTest::addRow("missing") << "no-such-file" << QByteArray() << en << "The login word file %1 does not exist.";
    QTest::addRow("missing, German") << "no-such-file" << QByteArray() << de << "Die Datei des Anmeldeworts %1 gibt es nicht.";
    QTest::addRow("a folder, German") << "folder" << QByteArray() << de << "Die Datei des Anmeldeworts %1 ist ein Ordner.";
    QTest::addRow("too short") << "word" << QByteArray("qwert\n") << en
                               << "The login word file %1 does not hold a valid login word on its first line: it has 5 "
                                  "characters, not 7.";
    // Five characters and upper case: both faults have to be joined in one German sentence.
    QTest::addRow("too short and upper case, German")
        << "word" << QByteArray("QWERT\n") << de
        << "Die Datei des Anmeldeworts %1 enthält in ihrer ersten Zeile kein gültiges Anmeldewort: Es hat 5 Zeichen "
           "statt 7 und enthält Großbuchstaben (es besteht nur aus Kleinbuchstaben).";
    // A line end alone is not null content, so the file is created and its first line is empty.
    QTest::addRow("empty, German") << "word" << QByteArray("\n") << de
                                   << "Die Datei des Anmeldeworts %1 enthält in ihrer ersten Zeile kein gültiges "
                                      "Anmeldewort: Es ist leer.";
}

// Goes through ObtainLoginWord() with neither store nor prompt, so the error can only come from
// the file, and compares the text in full.
void TestLoginWord::fileErrorsInTheWindowsLanguage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, offset);
    QFETCH(QString, error);
    // A folder for each row, because the rows reuse the name "word".
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (name == "folder")
        QVERIFY(QDir(dir.path()).mkdir(name));
    // Tests for null, not for empty: null leaves the file missing, while an empty array would
    // create an empty file.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    LoginWordRequest request;
    request.languageOffset = offset;
    const LoginWordOutcome outcome = ObtainLoginWord(path, nullptr, nullptr, request);
    QVERIFY(!outcome.word);
    // The %1 of the row takes the absolute path, so the message must show that form.
    QCOMPARE(outcome.error, error.arg(QFileInfo(path).absoluteFilePath()));
}

// One row per way the sources can line up. stored: what the store holds (null: nothing); answer:
// what the prompt gives (null: the user cancels).
void TestLoginWord::sources_data()
{
    QTest::addColumn<QByteArray>("fileContent"); ///< null: no --login-word-file
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("storeAvailable");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("wantsRemember");
    QTest::addColumn<LoginWordSource>("source");     ///< None: no word
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("offeredRemember");
    QTest::addColumn<QByteArray>("storedAfter");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("warnings");
    // A null array, used for a missing file, an empty store, a cancelled prompt and an expected
    // outcome without a word.
    const QByteArray none;
    const auto file = LoginWordSource::File;
    const auto store = LoginWordSource::SecretStore;
    const auto prompt = LoginWordSource::Prompt;
    const auto nothing = LoginWordSource::None;

    QTest::addRow("the file comes first")
        << kWord + "\n" << kOtherWord << true << kOtherWord << false
        << file << kWord << false << false << kOtherWord << false << 0;
    // Neither the stored word nor the prompt may step in here: a silent fallback would hide that
    // the named file is wrong.
    QTest::addRow("a bad file is an error, not a reason to look elsewhere")
        << QByteArray("nope\n") << kOtherWord << true << kOtherWord << false
        << nothing << none << false << false << kOtherWord << false << 0;
    QTest::addRow("the stored word")
        << none << kWord << true << kOtherWord << false
        << store << kWord << false << false << kWord << false << 0;
    QTest::addRow("nothing stored: asked and kept")
        << none << none << true << kWord << true
        << prompt << kWord << true << true << kWord << false << 0;
    QTest::addRow("nothing stored: asked, not kept")
        << none << none << true << kWord << false
        << prompt << kWord << true << true << none << false << 0;
    // The prompt wants the word kept, but nothing was offered and nothing is stored. As a word was
    // obtained, the missing store causes no warning.
    QTest::addRow("no store on this desktop: asked, nothing offered, no complaint")
        << none << none << false << kWord << true
        << prompt << kWord << true << false << none << false << 0;
    // The three letters are no valid word. Only now, with no word obtained, does the missing store
    // appear as a warning.
    QTest::addRow("no store on this desktop and a bad answer: the store is named")
        << none << none << false << QByteArray("abc") << true
        << nothing << none << true << false << none << false << 1;
    // The invalid entry gives one warning, then the prompt is asked and its valid word overwrites
    // the entry.
    QTest::addRow("a broken stored word is replaced")
        << none << QByteArray("ABC") << true << kWord << true
        << prompt << kWord << true << true << kWord << false << 1;
    QTest::addRow("the user cancels")
        << none << none << true << none << true
        << nothing << none << true << true << none << true << 0;
    // A bad answer is an error and not a cancel, so cancelled stays false and the store stays
    // empty although the user wanted the word kept.
    QTest::addRow("a bad answer is neither used nor kept")
        << none << none << true << kWord.toUpper() << true
        << nothing << none << true << true << none << false << 0;
}

// Sets up the three sources from the row, obtains the word once, then checks the result, what the
// prompt saw and what the store holds afterwards.
void TestLoginWord::sources()
{
    QFETCH(QByteArray, fileContent);
    QFETCH(QByteArray, stored);
    QFETCH(bool, storeAvailable);
    QFETCH(QByteArray, answer);
    QFETCH(bool, wantsRemember);
    QFETCH(LoginWordSource, source);
    QFETCH(QByteArray, word);
    QFETCH(bool, asked);
    QFETCH(bool, offeredRemember);
    QFETCH(QByteArray, storedAfter);
    QFETCH(bool, cancelled);
    QFETCH(int, warnings);

    const QString key = QLatin1String(kLoginWordKey);
    MemorySecretStore secrets;
    // A null value adds no entry at all, which differs from storing an empty word.
    if (!stored.isNull())
        secrets.entries.insert(key, stored);
    if (!storeAvailable)
        secrets.unavailable = QStringLiteral("no secret service on this desktop");
    ScriptedPrompt prompter;
    if (!answer.isNull())
        prompter.answer = answer;
    prompter.wantsRemember = wantsRemember;
    const QString path = fileContent.isNull() ? QString() : writeFile(fileContent);

    const LoginWordOutcome outcome = ObtainLoginWord(path, &secrets, &prompter);

    QCOMPARE(outcome.source, source);
    // A missing word counts as an empty array here, which equals the null one in the row. The
    // fixed text keeps the word out of the failure output.
    QVERIFY2(outcome.word.value_or(QByteArray()) == word, "not the expected word");
    QCOMPARE(prompter.asked > 0, asked);
    if (asked)
        QCOMPARE(prompter.offeredRemember, offeredRemember);
    QVERIFY2(secrets.entries.value(key) == storedAfter, "the store holds the wrong word");
    QCOMPARE(outcome.cancelled, cancelled);
    // An error text must be there exactly when there is neither a word nor a cancel: cancelling is
    // the user's choice and is not reported as a fault.
    QCOMPARE(outcome.error.isEmpty(), outcome.word.has_value() || cancelled);
    QCOMPARE(outcome.warnings.size(), warnings);

    // Errors and warnings are searched together for both words, ignoring case, so the upper-case
    // answer would be found too.
    const QString said = outcome.error + outcome.warnings.join(QLatin1Char(' '));
    for (const QByteArray &secret : {kWord, kOtherWord})
        QVERIFY2(!said.contains(QString::fromLatin1(secret), Qt::CaseInsensitive), "a message shows a login word");
}

// WipeSecret() must overwrite the bytes in place. Were the array detached first, only a fresh copy
// would be cleared and the old bytes would live on in the other array.
void TestLoginWord::wipeReachesSharedCopies()
{
    QByteArray secret(kWord.constData(), kWord.size()); // an allocation of its own
    const QByteArray copy = secret;                     // shares its bytes, as an assignment does
    WipeSecret(secret);
    QVERIFY(secret.isEmpty());
    // The copy keeps its size of 7 and reads as seven zero bytes; only the array passed in becomes
    // empty.
    QVERIFY2(copy == QByteArray(kWord.size(), '\0'), "a shared copy still holds the word");

    QByteArray literal = QByteArrayLiteral("abcdefg"); // read-only bytes: left alone, no crash
    WipeSecret(literal);
    QVERIFY(literal.isEmpty());
}

// Provides a core application without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLoginWord)
#include "tst_login_word.moc"
