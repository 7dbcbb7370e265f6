#pragma once

#include "result_record.h"
#include "results_errors.h"
#include "sql_connection.h"

#include <QList>
#include <QString>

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

/// The local spool: an SQLite file that keeps records until the database they are for has committed
/// them. Each record is tagged with its target (ResultsLocation::shown()), so one spool serves
/// every results database, and a record waits for its own. Used on the thread that opened it.
class ResultsSpool
{
public:
    explicit ResultsSpool(QString path, int busyTimeoutMs = kSqliteBusyTimeoutMs);
    ~ResultsSpool();
    ResultsSpool(const ResultsSpool &) = delete;
    ResultsSpool &operator=(const ResultsSpool &) = delete;

    /// Opens the file, making it and its folder when missing.
    ResultsError open();
    bool isOpen() const { return m_open; }
    void close();
    const QString &path() const { return m_path; }

    /// Adds records for target, in their order, in one transaction; a record already waiting for
    /// target is not added twice.
    ResultsError append(const QString &target, const QList<ResultRecord> &records);
    /// Up to count records for target after the place afterSeq, oldest first.
    SpoolBatch next(const QString &target, qint64 afterSeq, int count) const;
    /// Takes records out, once their target has committed them.
    ResultsError remove(const QList<qint64> &seqs);
    /// Records waiting for target (-1 on a failure); with others, for every other target.
    qint64 count(const QString &target) const;
    qint64 countOthers(const QString &target) const;

private:
    qint64 countWhere(const QString &condition, const QString &target) const;

    QString m_path;
    int m_busyTimeoutMs;
    QString m_name;
    bool m_open = false;
};

} // namespace kw
