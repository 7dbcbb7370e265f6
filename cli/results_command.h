#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QTextStream;

namespace kw {

/// What kennwerk-cli results is asked for.
struct ResultsCommand
{
    QString location; ///< --results: empty for the default file
    QString serial;   ///< --serial
    QDateTime since;  ///< --since; invalid: every record
    bool csv = false;
    bool json = false;
    bool quiet = false;
};

/// --since: an ISO 8601 date (the start of that day) or date and time, in UTC unless the text gives
/// its zone (Z or an offset); empty when it is neither.
std::optional<QDateTime> ParseSinceTime(const QString &text);

/// results: the records of the results database, oldest first, as a table, CSV or JSON lines.
/// 0 listed (also none), 1 the database cannot be read, 2 a location that is refused.
int RunResults(const ResultsCommand &command, QTextStream &out, QTextStream &err);

} // namespace kw
