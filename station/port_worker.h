#pragma once

#include "capsule.h"
#include "locked_profile.h"
#include "port_event.h"
#include "station_setup.h"
#include "task.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>

namespace kw {

class Alarm;
class ChargerLink;
class ResultsStore;
class SendJob;
class DeviceLock;
struct FilesInUse;
class SerialChannel;
class StationMessages;
class StationLinkView;

/// One port of a station: charger after charger, each found, programmed, proven, recorded and then
/// waited away. It lives on a thread of its own, which owns its channel and its link; run() starts the
/// port's work on that thread's event loop, and finished() says that it has ended. Only requestStop() and requestAbort() may be called from
/// other threads. It shares with the other ports only the profile (read only) and the results store
/// (thread-safe).
class PortWorker : public QObject
{
    Q_OBJECT

public:
    PortWorker(QString port, StationSetup setup, std::shared_ptr<const LockedProfile> profile, QByteArray loginWord,
               ResultsStore *store, ChannelFactory channelFactory = {});
    ~PortWorker() override;

    const QString &port() const { return m_port; }

    /// No new unit: a unit in its cycle is finished first. Thread-safe.
    void requestStop();
    /// Also the unit in its cycle ends, before its next row, with a record that says so. Thread-safe.
    void requestAbort();

    /// Starts the port's loop, until a stop (or one unit with once). Runs on the worker's thread, whose
    /// event loop drives it.
    void run();

signals:
    void portEvent(const kw::PortEvent &event);
    void finished();

private:
    /// A quiet login and the identity; true when a charger answered.
    Task<bool> probe();
    /// The record of the unit that answered: who, where, what, since when; the step is "identity".
    ResultRecord unitRecord() const;
    /// The charger job and the sheet on the connected unit, then the logout; record says how it went.
    Task<void> programUnit(ResultRecord &record);
    /// The send job on the connected unit: how it ended goes into record and m_reason.
    Task<void> runSendJob(ResultRecord &record, const FilesInUse &inUse);
    /// The unit's data sheet, after a pass.
    void writeSheet(ResultRecord &record, const FilesInUse &inUse);
    /// The port's loop.
    Task<void> runPort();
    /// After the loop: the link, the channel and the alarm go, and finished() says so.
    void finishRun();
    /// One turn of the loop: a probe, and the unit that answered; false when the port stops.
    Task<bool> turn(DeviceLock &lock);
    /// Keeps the unit's record and says how it went; false when it could not be kept.
    bool finishUnit(ResultRecord &record);
    /// Writes record as the unit's open attempt again (its step or backup moved on).
    void noteAttempt(const ResultRecord &record);
    /// Says that a record could not be kept (reason), and this port takes no more units.
    void notRecorded(const QString &reason, const std::optional<ResultRecord> &record);
    void report(PortState state, int percent = -1, const QString &text = {});
    /// Waits ms on the worker's thread, or until a stop or abort.
    Task<void> idle(int ms);
    /// The unit's serial as the records hold it; empty unless the charger sent it.
    QString unitSerial() const;
    /// Type and serial number together: which unit it is. Empty unless both came from the charger.
    QString unitKey() const;
    void wakeIdle();
    Task<void> endSession();

    QString m_port;
    StationSetup m_setup;
    std::shared_ptr<const LockedProfile> m_profile;
    QByteArray m_loginWord;
    ResultsStore *m_store;
    ChannelFactory m_channelFactory;
    Language m_language; ///< of the events
    Language m_english;  ///< of the records
    QString m_reason;    ///< why the unit on the port failed, in m_language

    std::atomic_bool m_stop = false;
    std::atomic_bool m_abort = false;

    // Made on the worker's thread by run(), gone when it returns.
    Capsule m_capsule; ///< the profile, with the identity rows of the charger on the port
    std::unique_ptr<SerialChannel> m_channel;
    std::unique_ptr<StationMessages> m_messages;
    std::unique_ptr<StationLinkView> m_view;
    std::unique_ptr<ChargerLink> m_link;
    SendJob *m_job = nullptr;
    std::unique_ptr<Alarm> m_idle;
    QString m_lastUnit;          ///< the unit last programmed on this port, while it may still be there
    bool m_awaitingRemoval = false;
    PortState m_lastState = PortState::Stopped;
    int m_lastPercent = -2;
    QString m_lastText;
    QString m_serial; ///< of the unit on the port, for the events
    bool m_wakeFirst = false;
    bool m_attemptFailed = false; ///< an update of the open attempt failed: the unit's record says the rest
};

} // namespace kw
