#pragma once

#include "result_record.h"
#include "results_errors.h"
#include "sql_connection.h"

#include <QList>
#include <QString>

#include <functional>

namespace kw {

/// One record waiting in the spool, with its place in the spool's order.
struct SpooledRecord
{
    qint64 seq = 0;
    ResultRecord record;
};

struct SpoolBatch
{
    QList<SpooledRecord> records; ///< in the order they were spooled
    qint64 lastSeq = 0;           ///< the last place looked at, unreadable records included
    int unreadable = 0;           ///< records in the range that cannot be read back (they stay)
    ResultsError error;
};

/// A unit's cycle that a station began and has not closed yet, as its spool holds it.
struct OpenAttempt
{
    QString run;    ///< the station run that began it (ResultsSpool::beginAttempt)
    QString target; ///< the results database it is for
    ResultRecord record; ///< what was known when it was last updated
};

/// The local spool: an SQLite file that keeps records until the database they are for has committed
/// them. Each record is tagged with its target (ResultsLocation::identity()), so one spool serves
/// every results database, and a record waits for its own. It also holds the cycles in progress, so
/// that a station that was killed leaves a trace of them. Every write is synced to the disk before it
/// returns. Used on the thread that opened it.
class ResultsSpool
{
public:
    explicit ResultsSpool(QString path, int busyTimeoutMs = kSqliteBusyTimeoutMs);
    ~ResultsSpool();
    ResultsSpool(const ResultsSpool &) = delete;
    ResultsSpool &operator=(const ResultsSpool &) = delete;

    /// Opens the file, making it (0640) and its folder (0750) when missing. Records spooled by an
    /// older program under the text of their URL are tagged with their database's identity.
    ResultsError open();
    bool isOpen() const { return m_open; }
    void close();
    const QString &path() const { return m_path; }

    /// Adds records for target, in their order, in one transaction, and closes their open attempts; a
    /// record already waiting for target is not added twice.
    ResultsError append(const QString &target, const QList<ResultRecord> &records);
    /// Writes record as the open attempt of run (again, as it goes on).
    ResultsError beginAttempt(const QString &target, const QString &run, const ResultRecord &record);
    /// Every open attempt, of every run.
    QList<OpenAttempt> openAttempts(ResultsError *error = nullptr) const;
    /// Up to count records for target after the place afterSeq, oldest first.
    SpoolBatch next(const QString &target, qint64 afterSeq, int count) const;
    /// Takes records out, once their target has committed them.
    ResultsError remove(const QList<qint64> &seqs);
    /// Records waiting for target (-1 on a failure); with others, for every other target.
    qint64 count(const QString &target) const;
    qint64 countOthers(const QString &target) const;

private:
    ResultsError failed(const QSqlError &error) const;
    /// Runs work between BEGIN IMMEDIATE and COMMIT; on a failure, rolls back.
    ResultsError transaction(const std::function<QSqlError(QSqlDatabase &)> &work);
    qint64 countWhere(const QString &condition, const QString &target) const;
    QSqlError retagOldTargets(QSqlDatabase &db);

    QString m_path;
    int m_busyTimeoutMs;
    QString m_name;
    bool m_open = false;
};

} // namespace kw
