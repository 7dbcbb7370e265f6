/*
 * Turns the text of a --results option into a ResultsLocation, and turns a location back into text
 * for people and into a key for the spool. ParseResultsLocation picks the form (empty, sqlite:, a
 * URL scheme, or a plain path) and hands back either a location or an error, so nothing is opened
 * here. The PostgreSQL branch first makes a display form without the password, because its errors
 * quote the URL. The key from identity() also depends on the environment, the login user and the
 * file system at the time of the call, not just on the location's fields.
 */
#include "results_location.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

// Ids for ResultsError::reasonText. The unknown parameter, bad value and unknown scheme texts get
// the offending key or scheme as detail; the others get none.
constexpr int kTextNoDatabase = 5120;
constexpr int kTextUnknownParameter = 5121;
constexpr int kTextBadPort = 5122;
constexpr int kTextUnknownScheme = 5123;
constexpr int kTextBadValue = 5124;
constexpr int kTextNoUrl = 5125;

/// libpq keywords a URL may set besides host, port, user and dbname. Neither "password" nor
/// "options" (which could carry anything).
const QStringList kPassedOptions{QStringLiteral("sslmode"), QStringLiteral("sslrootcert"), QStringLiteral("sslcert"),
                                 QStringLiteral("sslkey"), QStringLiteral("connect_timeout"),
                                 QStringLiteral("application_name"), QStringLiteral("target_session_attrs")};

/// A connect that hangs (a host that drops packets) must not hold the writer for libpq's endless default.
constexpr int kDefaultConnectTimeoutS = 5;

ParsedResultsLocation badLocation(const QString &shown, int reason, const QString &detail = {})
{
    // The braces fill problem, location and detail in that order; version lies before reasonText,
    // which is therefore set by name.
    ResultsError error{ResultsProblem::BadLocation, shown, detail};
    error.reasonText = reason;
    return {std::nullopt, error};
}

ResultsLocation sqliteAt(const QString &path)
{
    ResultsLocation location;
    location.backend = ResultsBackend::Sqlite;
    // Made absolute while parsing, so a later change of the working folder does not move the file:
    // "data/../r.sqlite" read in /srv becomes /srv/r.sqlite.
    location.sqlitePath = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return location;
}

ParsedResultsLocation parsePostgresql(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QUrlQuery query(url);
    QUrl withoutPassword = url;
    QUrlQuery shownQuery = query;
    shownQuery.removeAllQueryItems(QStringLiteral("password"));
    withoutPassword.setQuery(shownQuery);
    const QString shown = withoutPassword.toDisplayString(QUrl::RemovePassword);
    // Also in a URL that is otherwise malformed, whose own error text would quote it whole.
    static const QRegularExpression kUserAndPassword(QStringLiteral("^[^:]+://[^/?#@]*:[^/?#@]*@"));
    if (!url.password().isNull() || query.hasQueryItem(QStringLiteral("password")) || text.contains(kUserAndPassword))
        return {std::nullopt, {ResultsProblem::PasswordInLocation, url.isValid() ? shown : QString(), {}}};
    if (!url.isValid())
        return badLocation({}, kTextNoUrl);

    ResultsLocation location;
    location.backend = ResultsBackend::Postgresql;
    location.host = url.host();
    location.port = url.port();
    location.user = url.userName();
    location.database = url.path().mid(1);
    QString portText;
    for (const auto &[key, encoded] : query.queryItems(QUrl::FullyDecoded)) {
        const QString &value = encoded;
        // libpq's connection string is split at blanks; a quote or ';' would end or break a value.
        static const QRegularExpression kUnsafe(QStringLiteral("[\\s'\"\\\\;]"));
        if (value.isEmpty() || value.contains(kUnsafe))
            return badLocation(shown, kTextBadValue, key);
        if (key == QLatin1String("host"))
            location.host = value;
        else if (key == QLatin1String("port"))
            portText = value;
        else if (key == QLatin1String("user"))
            location.user = value;
        else if (key == QLatin1String("dbname"))
            location.database = value;
        else if (kPassedOptions.contains(key))
            location.connectOptions << key + QLatin1Char('=') + value;
        else
            return badLocation(shown, kTextUnknownParameter, key);
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        location.port = portText.toInt(&ok);
        // Text that is no number becomes 0, which the range check below refuses; -1 passes there
        // because it means no port was given.
        if (!ok)
            location.port = 0;
    }
    if (location.port == 0 || location.port > 65535 || location.port < -1)
        return badLocation(shown, kTextBadPort);
    // The path "/a/b" yields "a/b" and is refused; a dbname in the query has already replaced the
    // path's name by now.
    if (location.database.isEmpty() || location.database.contains(QLatin1Char('/')))
        return badLocation(shown, kTextNoDatabase);
    if (std::none_of(location.connectOptions.cbegin(), location.connectOptions.cend(),
                        [](const QString &option) { return option.startsWith(QLatin1String("connect_timeout=")); }))
        location.connectOptions << QStringLiteral("connect_timeout=%1").arg(kDefaultConnectTimeoutS);
    return {location, {}};
}

} // namespace

QString ResultsLocation::shown() const
{
    if (backend == ResultsBackend::Sqlite)
        return QDir::toNativeSeparators(sqlitePath);
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    const bool socket = host.startsWith(QLatin1Char('/'));
    // An empty host still writes "//", so that the user stays a user and not a path.
    url.setHost(socket ? QString() : host);
    if (!socket)
        url.setPort(port);
    // A socket folder cannot stand in the authority, so it goes into the query, and a set port
    // goes with it.
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    if (socket)
        query.addQueryItem(QStringLiteral("host"), host);
    if (socket && port != -1)
        query.addQueryItem(QStringLiteral("port"), QString::number(port));
    for (const QString &option : connectOptions) {
        // The timeout is left out even if the URL gave it, since parsing adds one by default. Only
        // the first '=' splits an option, so a value may contain more of them.
        if (!option.startsWith(QLatin1String("connect_timeout=")))
            query.addQueryItem(option.section(QLatin1Char('='), 0, 0), option.section(QLatin1Char('='), 1));
    }
    url.setQuery(query);
    QString text = url.toString(QUrl::PrettyDecoded);
    if (url.host().isEmpty() && !text.startsWith(QLatin1String("postgresql://")))
        text.replace(0, int(qstrlen("postgresql:")), QStringLiteral("postgresql://"));
    return text;
}

QString ResultsLocation::identity() const
{
    if (backend == ResultsBackend::Sqlite) {
        const QFileInfo file(sqlitePath);
        const QString canonical = file.canonicalFilePath();
        // canonicalFilePath() resolves symbolic links but is empty for a file that does not exist,
        // hence the cleaned absolute path instead.
        return QStringLiteral("db:sqlite:") + (canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical);
    }
    // libpq's defaults, as it fills them in.
    auto orEnvironment = [](const QString &value, const char *variable, const QString &fallback) {
        if (!value.isEmpty())
            return value;
        const QString given = qEnvironmentVariable(variable);
        return given.isEmpty() ? fallback : given;
    };
    QString loginName;
#ifdef Q_OS_UNIX
    if (const passwd *account = ::getpwuid(::geteuid()))
        loginName = QString::fromLocal8Bit(account->pw_name);
#endif
    const QString hostName = orEnvironment(host, "PGHOST", QStringLiteral("/var/run/postgresql"));
    const QString portText = orEnvironment(port == -1 ? QString() : QString::number(port), "PGPORT", QStringLiteral("5432"));
    const QString userName = orEnvironment(user, "PGUSER", loginName);
    return QStringLiteral("db:postgresql:%1@%2:%3/%4").arg(userName, QDir::cleanPath(hostName), portText, database);
}

ParsedResultsLocation ParseResultsLocation(const QString &text)
{
    if (text.isEmpty())
        return {DefaultResultsLocation(), {}};
    if (text.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        QString path = text.mid(int(qstrlen("sqlite:")));
        if (path.startsWith(QLatin1String("//")))
            path = path.mid(2); // sqlite:///abs/file: an empty authority
        if (path.isEmpty())
            return badLocation(text, kTextNoDatabase);
        return {sqliteAt(path), {}};
    }
    // At least two characters are needed before "://", so a single drive letter is not taken for a
    // scheme.
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+)://"));
    if (const QRegularExpressionMatch scheme = kScheme.match(text); scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (name == QLatin1String("postgresql") || name == QLatin1String("postgres"))
            return parsePostgresql(text);
        return badLocation(QUrl(text).toDisplayString(QUrl::RemovePassword), kTextUnknownScheme, scheme.captured(1));
    }
    return {sqliteAt(text), {}};
}

QString ResultsDataFolder()
{
    // Qt builds this path from the organization and application names, so they must be set before
    // the first call.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

ResultsLocation DefaultResultsLocation()
{
    ResultsLocation location = sqliteAt(ResultsDataFolder() + QStringLiteral("/results.sqlite"));
    // Set only here: the same file named explicitly in the option leaves the flag false.
    location.inDataFolder = true;
    return location;
}

QString DefaultSpoolPath()
{
    return ResultsDataFolder() + QStringLiteral("/results-spool.sqlite");
}

} // namespace kw
