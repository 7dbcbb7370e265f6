/*
 * Lists records from a results database as a table, CSV or JSON lines, and turns the text of a
 * start time into UTC. A run parses the location, opens the database for reading, fetches the
 * matching records and prints them in one format. Records go to out; errors and notes go to err.
 * Unless quiet, a run that got past the location ends with a look into the local spool, even after
 * a database error, since records may still be waiting there.
 */
#include "results_command.h"

#include "results_database.h"
#include "results_location.h"
#include "results_spool.h"
#include "string_table.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>

namespace kw {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kTextWaitInSpool = 5114;
constexpr int kTextNoRecords = 5117;
constexpr int kTextFirstColumn = 5130; ///< 5130 to 5140: the table's column heads, in order
// Must equal both the number of column heads and the number of cells tableRow returns, as
// printTable indexes each row up to it.
constexpr int kColumnCount = 11;
constexpr int kTextPass = 5141;
constexpr int kTextFail = 5142;
constexpr int kTextAborted = 5143;
constexpr int kTextRowsRepaired = 5144;
constexpr int kTextInterrupted = 5157;

// Keeps a cell on one table line: a whole run of breaks and tabs becomes one space, so "a\r\n\tb"
// gives "a b".
QString oneLine(const QString &text)
{
    static const QRegularExpression kBreaks(QStringLiteral("[\\r\\n\\t]+"));
    return QString(text).replace(kBreaks, QStringLiteral(" ")).trimmed();
}

QString resultText(UnitResult result, const Language &language)
{
    switch (result) {
    case UnitResult::Pass: return language.GetResText(kTextPass);
    case UnitResult::Fail: return language.GetResText(kTextFail);
    case UnitResult::Aborted: return language.GetResText(kTextAborted);
    case UnitResult::Interrupted: return language.GetResText(kTextInterrupted);
    }
    return {};
}

QStringList tableRow(const ResultRecord &record, const Language &language)
{
    QStringList notes;
    // With both parts present they read "step: error". In the other branch at most one is filled,
    // so joining them yields that one without a stray colon.
    if (!record.failedStep.isEmpty() && !record.errorText.isEmpty())
        notes << record.failedStep + QStringLiteral(": ") + record.errorText;
    else if (!record.failedStep.isEmpty() || !record.errorText.isEmpty())
        notes << record.failedStep + record.errorText;
    // Both values go into one arg call, so a "%1" or "%2" inside a row name is not taken for a
    // placeholder.
    if (!record.rowsRepaired.isEmpty())
        notes << language.GetResText(kTextRowsRepaired).arg(QString::number(record.rowsRepairedCount()),
                                                            record.rowsRepaired.join(QStringLiteral(", ")));
    // The cells must keep the order of the column heads. A duration of 2500 ms shows as "2.5 s",
    // and a record without a valid start gets "-".
    return {
        record.start.isValid() ? record.start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-"),
        record.unitSerial,
        record.chargerType,
        record.firmware,
        resultText(record.result, language),
        QStringLiteral("%1 s").arg(record.durationMs / 1000.0, 0, 'f', 1),
        record.station,
        record.port,
        record.operatorName,
        record.profileName,
        notes.join(QStringLiteral("; ")),
    };
}

void printTable(const QList<ResultRecord> &records, const Language &language, QTextStream &out)
{
    QList<QStringList> rows;
    QStringList head;
    for (int i = 0; i < kColumnCount; ++i)
        head << language.GetResText(kTextFirstColumn + i);
    rows << head;
    for (const ResultRecord &record : records) {
        // Cells are flattened before the widths are measured, so the widths fit what is printed.
        QStringList row = tableRow(record, language);
        for (QString &cell : row)
            cell = oneLine(cell);
        rows << row;
    }
    QList<qsizetype> widths(kColumnCount, 0);
    for (const QStringList &row : std::as_const(rows)) {
        for (int i = 0; i < kColumnCount; ++i)
            widths[i] = std::max(widths[i], row.at(i).size());
    }
    for (const QStringList &row : std::as_const(rows)) {
        QString line;
        // Each column but the last is padded to its widest cell plus two spaces; the last may be
        // long, and padding it would only add trailing blanks.
        for (int i = 0; i < kColumnCount; ++i)
            line += i + 1 == kColumnCount ? row.at(i) : row.at(i).leftJustified(widths[i]) + QStringLiteral("  ");
        // Trimming can't shift a record's columns to the left, because its first cell is a time or
        // "-", never blank.
        out << line.trimmed() << '\n';
    }
}

} // namespace

// The pattern settles the shape, then QDate and QTime judge the values, and a zone offset is
// applied last.
std::optional<QDateTime> ParseSinceTime(const QString &text)
{
    // A zone is accepted only after a clock time; seconds are optional, and a fraction needs
    // seconds before it.
    static const QRegularExpression kForm(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}:\\d{2}(?::\\d{2}(?:[.,]\\d{1,3})?)?)(Z|[+-]\\d{2}:?\\d{2})?)?$"));
    const QRegularExpressionMatch match = kForm.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Catches dates that fit the pattern but don't exist, such as 2024-02-30.
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    if (match.captured(2).isEmpty())
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    QString clock = match.captured(2);
    clock.replace(QLatin1Char(','), QLatin1Char('.'));
    const QTime time = QTime::fromString(clock, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = match.captured(3);
    if (zone.isEmpty() || zone == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    // Without the colon, "+05:30" and "+0530" are the same text, with the hours at index 1 and the
    // minutes at index 3.
    const QString digits = QString(zone).remove(QLatin1Char(':'));
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.mid(3, 2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" gives -19800 seconds, so 10:00-05:30
    // becomes 15:30 UTC.
    const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

namespace {

/// Records that a station could not forward yet belong to this database too: said whether or not the
/// database could be read, whatever the spelling of the URL they were spooled under.
void noteSpooled(const ResultsLocation &location, const Language &language, QTextStream &err)
{
    const QString spoolPath = DefaultSpoolPath();
    if (!QFileInfo(spoolPath).isFile())
        return;
    ResultsSpool spool(spoolPath);
    // A spool that won't open is passed over silently; the note is an extra and doesn't affect the
    // exit code.
    if (!spool.open().ok())
        return;
    // Counts only what waits for this location, as the spool is asked by the location's identity.
    if (const qint64 waiting = spool.count(location.identity()); waiting > 0)
        err << language.GetResText(kTextWaitInSpool).arg(QString::number(waiting), spool.path()) << Qt::endl;
}

} // namespace

int RunResults(const ResultsCommand &command, QTextStream &out, QTextStream &err)
{
    const Language english(Language::kEnglish);
    const ParsedResultsLocation parsed = ParseResultsLocation(command.location);
    if (!parsed.location) {
        err << "kennwerk-cli: " << ResultsErrorText(parsed.error, english) << Qt::endl;
        return kExitUsage;
    }
    ResultsDatabase database(*parsed.location);
    if (const ResultsError error = database.open(ResultsDatabase::Purpose::Read)) {
        err << "kennwerk-cli: " << ResultsErrorText(error, english) << Qt::endl;
        if (!command.quiet)
            noteSpooled(*parsed.location, english, err);
        return kExitFailed;
    }
    const ResultsListing listing = database.records({command.serial, command.since});
    if (listing.error) {
        err << "kennwerk-cli: " << ResultsErrorText(listing.error, english) << Qt::endl;
        if (!command.quiet)
            noteSpooled(*parsed.location, english, err);
        return kExitFailed;
    }
    // CSV wins when both formats are set. Its header is printed even with no records, whereas JSON
    // then prints nothing.
    if (command.csv) {
        out << QString::fromUtf8(ResultCsvHeader());
        for (const ResultRecord &record : listing.records)
            out << QString::fromUtf8(ResultCsvRow(record));
    } else if (command.json) {
        for (const ResultRecord &record : listing.records)
            out << QString::fromUtf8(QJsonDocument(ResultRecordToJson(record)).toJson(QJsonDocument::Compact)) << '\n';
    } else if (!listing.records.isEmpty()) {
        printTable(listing.records, english, out);
    }
    if (command.quiet)
        return 0;
    // Only the table form says that nothing was found.
    if (listing.records.isEmpty() && !command.csv && !command.json)
        err << english.GetResText(kTextNoRecords) << Qt::endl;
    noteSpooled(*parsed.location, english, err);
    return 0;
}

} // namespace kw
