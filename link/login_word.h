#pragma once

#include "string_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace kw {

/// The charger's login word is a secret: seven lower-case ASCII letters. It never goes into settings,
/// logs, messages or command lines; every text below describes a problem without quoting the word.
inline constexpr qsizetype kLoginWordLength = 7;
/// `--login-word-file FILE`: the first line of FILE holds the word.
inline constexpr char kLoginWordFileOption[] = "--login-word-file";
/// Where the desktop's secret store keeps the word.
inline constexpr char kSecretServiceName[] = "Kennwerk";
inline constexpr char kLoginWordKey[] = "charger-login-word";

/// Overwrites the bytes of a secret with zeros where they lie, then empties bytes. The bytes are
/// overwritten in place even while other QByteArrays share them (those read zeros afterwards), so a
/// copy made by plain assignment is wiped with the original.
void WipeSecret(QByteArray &bytes);
/// The same for raw memory (a send buffer, a std::string's characters).
void WipeSecret(void *data, std::size_t size);

/// Empty when word is a valid login word; otherwise what is wrong with it, never the word itself, as
/// a phrase that follows "the login word" ("has 5 characters, not 7"), in the language of the offset.
QString LoginWordProblem(QByteArrayView word, int languageOffset = Language::kEnglish);
inline bool IsValidLoginWord(QByteArrayView word) { return LoginWordProblem(word).isEmpty(); }

struct LoginWordRead
{
    std::optional<QByteArray> word; ///< set when the source held a valid word
    QString error;                  ///< otherwise why not, naming the source, never its content
};

/// The first line of the file, without surrounding blanks and line end, when it is a valid word; the
/// error in the language of the offset.
LoginWordRead ReadLoginWordFile(const QString &path, int languageOffset = Language::kEnglish);

/// The value of --login-word-file in args; nullopt when absent (see OptionArgument for *error).
std::optional<QString> LoginWordFileArgument(const QStringList &args, QString *error = nullptr);

/// A place that keeps secrets between runs (a platform service).
class SecretStore
{
public:
    struct Lookup
    {
        std::optional<QByteArray> secret; ///< what is stored under the key
        QString error;                    ///< the store could not answer; both empty: nothing stored
    };

    virtual ~SecretStore() = default;
    virtual Lookup read(const QString &key) = 0;
    /// Empty on success, else why the store refused.
    virtual QString write(const QString &key, const QByteArray &secret) = 0;
    /// Empty on success (also when nothing was stored), else why the store refused.
    virtual QString remove(const QString &key) = 0;
};

/// The desktop's secret store through QtKeychain (Secret Service or KWallet, Keychain, Credential
/// Store). Each call waits for the store in a nested event loop that takes no user input, so it needs
/// a running QCoreApplication; a desktop without a store answers at once with an error. Never falls
/// back to a plain-text file.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service = QLatin1String(kSecretServiceName));
    Lookup read(const QString &key) override;
    QString write(const QString &key, const QByteArray &secret) override;
    QString remove(const QString &key) override;

private:
    QString m_service;
};

/// A store that forgets everything at exit: for tests, and for a run that must leave no trace.
class MemorySecretStore : public SecretStore
{
public:
    Lookup read(const QString &key) override;
    QString write(const QString &key, const QByteArray &secret) override;
    QString remove(const QString &key) override;

    /// When set, every call fails with this text, as a desktop without a store does.
    QString unavailable;
    QHash<QString, QByteArray> entries;
};

/// Asks the user for the login word with hidden input (the GUI and the command line each have one).
class LoginWordPrompt
{
public:
    virtual ~LoginWordPrompt() = default;
    /// On entry remember says whether the word can be kept in the secret store (offer the choice
    /// only then); on return it says whether the user wants it kept. nullopt: the user cancelled.
    virtual std::optional<QByteArray> ask(bool &remember) = 0;
};

enum class LoginWordSource { None, File, SecretStore, Prompt };

struct LoginWordOutcome
{
    std::optional<QByteArray> word;
    LoginWordSource source = LoginWordSource::None;
    bool cancelled = false; ///< the user cancelled the prompt; error is empty then
    QString error;          ///< no word and not cancelled: why
    QStringList warnings;   ///< things that went wrong on the way (store unreadable, not kept)
    /// With LoginWordRequest::keepAfterLogin: the user asked to keep the typed word; the caller
    /// stores it with KeepLoginWord once a login has worked with it.
    bool keepRequested = false;
};

/// How ObtainLoginWord may use the secret store.
struct LoginWordRequest
{
    /// The stored word failed to log in: ask instead, and offer to replace it.
    bool skipStore = false;
    /// A typed word is not stored at once (it may be wrong); see LoginWordOutcome::keepRequested.
    bool keepAfterLogin = false;
    /// The language of the error about a word file or a typed word (the window's; English for scripts).
    int languageOffset = Language::kEnglish;
};

/// Finds the login word, in this order:
/// 1. filePath, when not empty: that file alone; a bad or missing file is an error, not a reason to
///    look elsewhere, since the user asked for it;
/// 2. the secret store, when given: a valid word stored under kLoginWordKey (an invalid one is
///    reported as a warning and replaced if the user agrees);
/// 3. the prompt, when given: a valid answer, kept in the store when the user asks for it.
LoginWordOutcome ObtainLoginWord(const QString &filePath, SecretStore *store, LoginWordPrompt *prompt,
                                 LoginWordRequest request = {});

/// Keeps word in the store under kLoginWordKey; empty on success, else a warning that names no secret.
QString KeepLoginWord(SecretStore &store, const QByteArray &word);

} // namespace kw
