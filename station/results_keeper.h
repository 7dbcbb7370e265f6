#pragma once

#include "results_spool.h"
#include "results_store.h"

#include <QLockFile>
#include <QObject>

#include <memory>

class QTimer;

namespace kw {

struct ResultsStoreShared;

/// The keeper of a ResultsStore: it lives on a thread of its own and owns the spool connection that
/// records are kept with. It never waits on the results database, only on the local disk, so a port
/// that keeps a record waits for the disk alone. Its slots run on its thread.
class ResultsKeeper : public QObject
{
    Q_OBJECT

public:
    ResultsKeeper(QString target, QString spoolPath, ResultsStoreOptions options, std::shared_ptr<ResultsStoreShared> shared);
    ~ResultsKeeper() override;

    /// Opens the spool, marks this run as alive and closes the attempts that runs which ended without
    /// closing them left (as interrupted records).
    void start();
    ResultsError keep(const ResultRecord &record);
    ResultsError beginAttempt(const ResultRecord &record);
    /// One more try for the records held in memory, then the spool is closed.
    void stop();
    /// The records that could be kept nowhere (the spool failed), as they are now.
    QList<ResultRecord> held() const { return m_held; }

signals:
    /// Records went into the spool: the forwarder has work.
    void kept();
    /// The status as it was when it changed (the store passes each one on, none skipped).
    void statusChanged(const kw::ResultsStatus &status);

private:
    ResultsError openSpool();
    void recoverInterrupted();
    void retryHeld();
    void publish();
    QString runLockPath(const QString &run) const;

    QString m_target;
    QString m_spoolPath;
    ResultsStoreOptions m_options;
    std::shared_ptr<ResultsStoreShared> m_shared;
    std::unique_ptr<ResultsSpool> m_spool;
    QString m_run;
    std::unique_ptr<QLockFile> m_runLock;
    QTimer *m_retry = nullptr;
    QList<ResultRecord> m_held; ///< kept nowhere yet: the spool failed
    ResultsError m_spoolError;
    QList<ResultRecord> m_recovered;
};

} // namespace kw
