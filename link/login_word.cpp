#include "login_word.h"

#include "option_argument.h"
#include "runtime_errors.h"

#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <qt6keychain/keychain.h>

namespace kw {

namespace {

// Longer first lines are wrong anyway; reading no more keeps a mistaken huge file out of memory.
constexpr qint64 kMaxLineBytes = 256;

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

void wipe(QByteArray &bytes)
{
    WipeSecret(bytes);
}

constexpr int kTextWordFile = 4713; ///< "The login word file %1 %2."
constexpr int kTextFileMissing = 4714;
constexpr int kTextFileIsFolder = 4715;
constexpr int kTextFileUnreadable = 4716;
constexpr int kTextFileNoWord = 4717;
constexpr int kTextFileNotRegular = 4724;
constexpr int kTextFifoSilent = 4725;
/// How long a fifo (a pipe from a password manager) is given to bring the word.
constexpr int kFifoWaitMs = 2000;
constexpr int kTextWordEmpty = 4718;
constexpr int kTextWordLength = 4719;
constexpr int kTextWordUpperCase = 4720;
constexpr int kTextWordOtherCharacters = 4721;
constexpr int kTextAnd = 4722;
constexpr int kTextWordEntered = 4723;

QString fileError(const Language &lang, const QString &path, const QString &what)
{
    return lang.GetResText(kTextWordFile).arg(QFileInfo(path).absoluteFilePath(), what);
}

// Runs a QtKeychain job to its end. The store may ask the desktop (unlock a keyring), which takes as
// long as the user takes; meanwhile our windows repaint but take no input.
void runToEnd(QKeychain::Job &job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.setAutoDelete(false);
    // QtKeychain would otherwise write the secret into a plain settings file where no store exists.
    job.setInsecureFallback(false);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString storeError(const QKeychain::Job &job)
{
    const QString reason = job.errorString().trimmed();
    return reason.isEmpty() ? QStringLiteral("the secret store failed") : reason;
}

} // namespace

void WipeSecret(void *data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return;
    // A plain memset of memory about to be freed may be left out by the compiler.
#if defined(__GLIBC__)
    explicit_bzero(data, size);
#else
    volatile char *bytes = static_cast<volatile char *>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
#endif
}

void WipeSecret(QByteArray &bytes)
{
    // fill() would detach a shared array and zero only the new copy: write through the shared data.
    // Bytes that belong to no allocation (a literal, raw data) are read-only and no copy of ours.
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        WipeSecret(const_cast<char *>(bytes.constData()), std::size_t(bytes.size()));
    bytes.clear();
}

QString LoginWordProblem(QByteArrayView word, int languageOffset)
{
    const Language lang(languageOffset);
    if (word.isEmpty())
        return lang.GetResText(kTextWordEmpty);

    bool upper = false;
    bool other = false;
    for (const char c : word) {
        if (isUpper(c))
            upper = true;
        else if (!isLower(c))
            other = true;
    }
    QStringList problems;
    if (word.size() != kLoginWordLength)
        problems << lang.GetResText(kTextWordLength).arg(word.size()).arg(kLoginWordLength);
    if (upper)
        problems << lang.GetResText(kTextWordUpperCase);
    if (other)
        problems << lang.GetResText(kTextWordOtherCharacters);
    return problems.join(QLatin1Char(' ') + lang.GetResText(kTextAnd) + QLatin1Char(' '));
}

namespace {

/// The word from its line: a byte-order mark and blanks around it go; the line is wiped.
LoginWordRead wordFromLine(QByteArray &line, const Language &lang, const QString &path)
{
    // Editors on Windows like to start a text file with a byte-order mark.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    // A copy of its own: trimmed() may share line's bytes, which the wipe of line overwrites.
    const QByteArrayView trimmed = QByteArrayView(line).trimmed();
    QByteArray word(trimmed.data(), trimmed.size());
    wipe(line);

    const QString problem = LoginWordProblem(word, lang.offset());
    if (!problem.isEmpty()) {
        wipe(word);
        return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFileNoWord).arg(problem))};
    }
    return {word, {}};
}

#ifdef Q_OS_UNIX
/// The first line of a fifo, opened and read without blocking: what came within kFifoWaitMs.
LoginWordRead readLoginWordFifo(const QString &path, const Language &lang)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFileUnreadable).arg(SystemErrorText(errno, lang.offset())))};
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    char buffer[64];
    // A writer that opens the fifo after us still counts: until the time is up, an end of file only
    // means that none has written yet.
    while (!line.contains('\n') && line.size() <= kMaxLineBytes && waited.elapsed() < kFifoWaitMs) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, int(std::max<qint64>(1, std::min<qint64>(100, kFifoWaitMs - waited.elapsed()))));
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            line.append(buffer, n);
        else if (n == 0 && !line.isEmpty())
            break; // the writer has closed its end after its word
        else if (n == 0)
            ::usleep(20'000); // no writer yet: poll says so at once, every time
    }
    ::close(fd);
    std::memset(buffer, 0, sizeof buffer);
    if (line.isEmpty())
        return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFifoSilent).arg(kFifoWaitMs / 1000))};
    if (const qsizetype end = line.indexOf('\n'); end >= 0) {
        std::memset(line.data() + end, 0, size_t(line.size() - end));
        line.truncate(end);
    }
    return wordFromLine(line, lang, path);
}
#endif

} // namespace

LoginWordRead ReadLoginWordFile(const QString &path, int languageOffset)
{
    const Language lang(languageOffset);
    QFile file(path);
    if (!file.exists())
        return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFileMissing))};
    if (QFileInfo(path).isDir())
        return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFileIsFolder))};
#ifdef Q_OS_UNIX
    // Opened as it is, a device or a fifo without a writer would hold the program for ever. A pipe
    // that a password manager writes into (--login-word-file <(pass show charger)) is read without
    // waiting on it longer than a moment; a device or socket is refused.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (!S_ISFIFO(info.st_mode))
            return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFileNotRegular))};
        return readLoginWordFifo(path, lang);
    }
#endif
    // Unbuffered: no copy of the word stays behind in the device's read buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // Qt's text is English; the German interface gives the system's reason in its own words.
        const int osError = errno;
        const QString reason = languageOffset == Language::kEnglish ? file.errorString() : SystemErrorText(osError, languageOffset);
        return {std::nullopt, fileError(lang, path, lang.GetResText(kTextFileUnreadable).arg(reason))};
    }

    QByteArray line = file.readLine(kMaxLineBytes + 1);
    return wordFromLine(line, lang, path);
}

std::optional<QString> LoginWordFileArgument(const QStringList &args, QString *error)
{
    return OptionArgument(args, QLatin1String(kLoginWordFileOption), error);
}

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

SecretStore::Lookup KeychainSecretStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    runToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {job.textData().toLatin1(), {}};
    case QKeychain::EntryNotFound:
        return {};
    default:
        return {std::nullopt, storeError(job)};
    }
}

QString KeychainSecretStore::write(const QString &key, const QByteArray &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(QString::fromLatin1(secret));
    runToEnd(job);
    return job.error() == QKeychain::NoError ? QString() : storeError(job);
}

QString KeychainSecretStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    runToEnd(job);
    const QKeychain::Error error = job.error();
    return (error == QKeychain::NoError || error == QKeychain::EntryNotFound) ? QString() : storeError(job);
}

SecretStore::Lookup MemorySecretStore::read(const QString &key)
{
    if (!unavailable.isEmpty())
        return {std::nullopt, unavailable};
    const auto found = entries.constFind(key);
    if (found == entries.constEnd())
        return {};
    // A copy of its own, as a real store hands out: wiping it leaves the entry alone.
    return {QByteArray(found->constData(), found->size()), {}};
}

QString MemorySecretStore::write(const QString &key, const QByteArray &secret)
{
    if (!unavailable.isEmpty())
        return unavailable;
    entries.insert(key, secret);
    return {};
}

QString MemorySecretStore::remove(const QString &key)
{
    if (!unavailable.isEmpty())
        return unavailable;
    entries.remove(key);
    return {};
}

QString KeepLoginWord(SecretStore &store, const QByteArray &word)
{
    const QString refused = store.write(QLatin1String(kLoginWordKey), word);
    if (refused.isEmpty())
        return {};
    return QStringLiteral("The login word could not be kept in the secret store: %1.").arg(refused);
}

namespace {

/// What the secret store gave: its word, or whether it can keep one and why it could not be read.
struct StoreLookup
{
    bool usable = false; ///< it answered (with or without a word) and can keep a typed one
    QString error;       ///< why it could not be read, said only when no word comes from elsewhere
};

/// The file the user named, and nothing else.
LoginWordOutcome wordFromFile(const QString &filePath, int languageOffset)
{
    LoginWordOutcome outcome;
    LoginWordRead read = ReadLoginWordFile(filePath, languageOffset);
    if (read.word) {
        outcome.word = std::move(read.word);
        outcome.source = LoginWordSource::File;
    } else {
        outcome.error = read.error;
    }
    return outcome;
}

/// A valid word from the store into outcome; an invalid one is wiped and noted as a warning.
StoreLookup wordFromStore(SecretStore *store, const LoginWordRequest &request, LoginWordOutcome &outcome)
{
    if (!store)
        return {};
    if (request.skipStore)
        return {true, {}}; // it answered before: its word was the wrong one
    SecretStore::Lookup lookup = store->read(QLatin1String(kLoginWordKey));
    if (!lookup.secret) {
        if (lookup.error.isEmpty())
            return {true, {}};
        return {false, QStringLiteral("The secret store cannot be read: %1.").arg(lookup.error)};
    }
    const QString problem = LoginWordProblem(*lookup.secret);
    if (problem.isEmpty()) {
        outcome.word = std::move(lookup.secret);
        outcome.source = LoginWordSource::SecretStore;
    } else {
        wipe(*lookup.secret);
        outcome.warnings << QStringLiteral("The login word in the secret store is not valid: it %1.").arg(problem);
    }
    return {true, {}};
}

/// The user's answer at the prompt, kept in the store when asked for.
void wordFromPrompt(LoginWordPrompt &prompt, SecretStore *store, const StoreLookup &stored,
                    const LoginWordRequest &request, LoginWordOutcome &outcome)
{
    // An unreadable store matters only when no word comes from elsewhere: after an answer that works,
    // the complaint would only confuse.
    const auto noteStoreError = [&] {
        if (!stored.error.isEmpty())
            outcome.warnings << stored.error;
    };
    bool remember = stored.usable;
    std::optional<QByteArray> answer = prompt.ask(remember);
    if (!answer) {
        noteStoreError();
        outcome.cancelled = true;
        return;
    }
    if (const QString problem = LoginWordProblem(*answer, request.languageOffset); !problem.isEmpty()) {
        noteStoreError();
        wipe(*answer);
        outcome.error = Language(request.languageOffset).GetResText(kTextWordEntered).arg(problem);
        return;
    }
    if (remember && stored.usable && request.keepAfterLogin) {
        outcome.keepRequested = true;
    } else if (remember && stored.usable) {
        if (const QString refused = KeepLoginWord(*store, *answer); !refused.isEmpty())
            outcome.warnings << refused;
    }
    outcome.word = std::move(answer);
    outcome.source = LoginWordSource::Prompt;
}

} // namespace

LoginWordOutcome ObtainLoginWord(const QString &filePath, SecretStore *store, LoginWordPrompt *prompt,
                                 LoginWordRequest request)
{
    if (!filePath.isEmpty())
        return wordFromFile(filePath, request.languageOffset);
    LoginWordOutcome outcome;
    const StoreLookup stored = wordFromStore(store, request, outcome);
    if (outcome.word)
        return outcome;
    if (prompt) {
        wordFromPrompt(*prompt, store, stored, request, outcome);
        return outcome;
    }
    if (!stored.error.isEmpty())
        outcome.warnings << stored.error;
    outcome.error = QStringLiteral("No login word for the charger: give it with %1 FILE%2.")
                        .arg(QLatin1String(kLoginWordFileOption),
                             store ? QStringLiteral(" or keep it in the secret store") : QString());
    return outcome;
}

} // namespace kw
