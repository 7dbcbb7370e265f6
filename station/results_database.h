#pragma once

#include "result_record.h"
#include "results_errors.h"
#include "results_location.h"
#include "sql_connection.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kw {

/// Which records a listing takes.
struct ResultsFilter
{
    QString serial;  ///< this unit serial only; empty: every unit
    QDateTime since; ///< records that started at or after it; invalid: from the first
};

struct ResultsListing
{
    QList<ResultRecord> records; ///< by start time, then in the order the database took them
    ResultsError error;
};

/// One connection to a results database, used on the thread that opened it (as every Qt SQL
/// connection). Writes are transactions (SQLite: BEGIN IMMEDIATE, so that two writers never both
/// hold a read lock and deadlock); a record whose id the database holds already is left as it is.
class ResultsDatabase
{
public:
    enum class Purpose {
        Write, ///< the file or tables are made on first use; a newer schema is refused
        Read,  ///< only what exists: a missing SQLite file is NotFound, missing tables are no records
    };

    explicit ResultsDatabase(ResultsLocation location, int busyTimeoutMs = kSqliteBusyTimeoutMs);
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase &) = delete;
    ResultsDatabase &operator=(const ResultsDatabase &) = delete;

    ResultsError open(Purpose purpose);
    bool isOpen() const { return m_open; }
    void close();

    /// Writes records, in their order, in one transaction: all of them are committed or none.
    /// *taken: how many of them the database did not hold yet.
    ResultsError insert(const QList<ResultRecord> &records, qint64 *taken = nullptr);
    ResultsListing records(const ResultsFilter &filter) const;

    const ResultsLocation &location() const { return m_location; }

private:
    QSqlDatabase connection() const;
    ResultsError failure(ResultsProblem problem, const QSqlError &error) const;
    /// CannotWrite when error says the target can never take records, else otherwise.
    ResultsProblem problemOf(const QSqlError &error, ResultsProblem otherwise) const;
    ResultsError openConnection();
    /// Reads the schema version into *version (0: no tables), making the tables first for Write.
    ResultsError prepareSchema(Purpose purpose, int *version);
    /// Rolls the transaction back and returns error as a failure: CannotWrite where the target can never
    /// take records, problem otherwise.
    ResultsError rolledBack(const QSqlDatabase &db, const QSqlError &error, ResultsProblem problem) const;
    /// On a PostgreSQL server in a write transaction: CannotWrite, rolled back, when this user may not
    /// insert records or the server takes no writes; none when records can be written.
    ResultsError insertRefused(const QSqlDatabase &db, ResultsProblem problem) const;
    /// The statement that takes one record: each time given as text, the attempt counted from the
    /// records of its serial already there.
    QString insertSql() const;
    /// The statement that lists the records filter takes, by start time, then in the order they came.
    QString selectSql(const ResultsFilter &filter) const;
    bool sqlite() const { return m_location.backend == ResultsBackend::Sqlite; }
    QString createTableSql(const QString &table) const;
    static QStringList indexSql();
    /// Brings a version 1 table to this version, its records kept in their order.
    QStringList migrationFrom1Sql() const;
    QString beginSql() const;
    /// The SQL that reads column as RecordTimeText writes it, and that makes a time of a bound text.
    QString timeAsText(const QString &column) const;
    QString textAsTime() const;

    ResultsLocation m_location;
    int m_busyTimeoutMs;
    QString m_name;
    bool m_open = false;
    bool m_hasTables = false;
    int m_version = 0; ///< the schema version of the tables, once open
};

} // namespace kw
