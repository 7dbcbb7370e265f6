#pragma once

#include <QString>

namespace kw {

class Language;

/// What went wrong with the results database or its spool.
enum class ResultsProblem {
    None,
    BadLocation,        ///< the --results text is no location this program knows; detail says why
    PasswordInLocation, ///< the URL holds a password: refused, it would be seen in ps
    DriverMissing,      ///< the Qt SQL driver is not installed; detail names it
    NotFound,           ///< an SQLite file to be read does not exist
    Unreachable,        ///< the database could not be opened or the server went away; detail from the driver
    NewerSchema,        ///< the database was made by a newer program; version holds its schema version
    WriteFailed,        ///< a write was not committed; detail from the driver
    ReadFailed,         ///< a query failed; detail from the driver
    SpoolFailed,        ///< the local spool could not be opened or written; detail from the driver
    /// The target can never take records as it is (not a database file, a folder or fifo, read only,
    /// no right to insert): detail says which. Unlike Unreachable, waiting does not help.
    CannotWrite,
};

/// A problem as a value: where (a location as shown, never with a password) and why.
struct ResultsError
{
    ResultsProblem problem = ResultsProblem::None;
    QString location;
    QString detail;
    int version = 0;    ///< NewerSchema: the database's schema version
    int reasonText = 0; ///< BadLocation: the string id of the reason, with detail as its %1

    bool ok() const { return problem == ResultsProblem::None; }
    explicit operator bool() const { return !ok(); }
    friend bool operator==(const ResultsError &, const ResultsError &) = default;
};

/// Waiting does not mend it: a station refuses to start on it (only an unreachable database is spooled for).
bool IsPermanentResultsProblem(const ResultsError &error);

/// The sentence for a person, in language.
QString ResultsErrorText(const ResultsError &error, const Language &language);

} // namespace kw
