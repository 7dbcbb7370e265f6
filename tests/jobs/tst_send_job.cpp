#include "capsule.h"
#include "charger_link.h"
#include "charger_model.h"
#include "model_channel.h"
#include "profile_file.h"
#include "receive_job.h"
#include "scripted_message_box.h"
#include "send_job.h"
#include "value_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include "run_task.h"

#include <QTest>

using namespace kw;
using namespace kw::sim;

namespace {

const QByteArray kLoginWord = QByteArrayLiteral("abcdefg");

/// Frames of a job on a connected charger (the login get and six identity gets come first): the
/// backup's gets, then the download start, the 158 sets and the download end, then the read-back's gets.
constexpr int kFramesBeforeJob = 7;
constexpr int kBackupFrames = 164;
constexpr int kWritableRows = 158;
constexpr int kFirstSetFrame = kFramesBeforeJob + kBackupFrames + 2; ///< after the download start

constexpr int kMaxCurrentRow = 25; ///< Max_Netz_Strom: the fifth writable row
using IgnoreFirst = QHash<int, int>; ///< row -> requests of it that go unanswered
constexpr int kRowAfter = 26;

class NoView : public LinkView
{
public:
    void setConnectedState(bool) override {}
    void setChargerType(const QString &) override {}
};

/// The profile to send: different from the charger's in a row before the fifth writable one, in it,
/// in the row after it and in a section, so that a read-back sees which of them arrived.
Capsule profileToSend()
{
    Capsule profile;
    for (int id : {20, kMaxCurrentRow, kRowAfter, SectionBaseId(4) + kSecMaxCurrent})
        profile.PutDataToCapsule(HiByte(id), LoByte(id), profile.GetDataFromCapsule(HiByte(id), LoByte(id)) + 7);
    return profile;
}

/// A connected link to an in-process charger whose line may vanish.
struct Bench
{
    explicit Bench(const ChargerFaults &faults) : model(kLoginWord, {}, faults), channel(model), link(capsule, channel, messages, view)
    {
        channel.setFailOnHangUp(true);
        link.setLoginWord(kLoginWord);
        link.setTiming(LinkTiming{10, 10, 1, 1});
    }
    ChargerModel model;
    ModelChannel channel;
    Capsule capsule;
    test::RecordingMessages messages;
    NoView view;
    ChargerLink link;
};

} // namespace

Q_DECLARE_METATYPE(kw::JobStep)

class TestSendJob : public QObject
{
    Q_OBJECT

private slots:
    void outcomeOfFaults_data();
    void outcomeOfFaults();
    void roundsAndRepair_data();
    void roundsAndRepair();
    void silentChargerEndsTheJobInAFewTimeouts_data();
    void silentChargerEndsTheJobInAFewTimeouts();
    void progressRunsForwardOverAllSteps();
    void declinedCheckSendsNothing();
    void cancelEndsTheJobAfterTheRunningRow();
    void receiveOutcomeOfFaults_data();
    void receiveOutcomeOfFaults();
    void jobsRunSideBySideOnThreadsOfTheirOwn();
};

void TestSendJob::outcomeOfFaults_data()
{
    QTest::addColumn<int>("refused");      ///< a row the charger refuses; 0: none
    QTest::addColumn<bool>("leaveOut");    ///< the policy for it: leave it out, else stop
    QTest::addColumn<int>("misstored");    ///< a row the charger keeps with another value; 0: none
    QTest::addColumn<int>("hangUpAfter");  ///< frames after which the line vanishes; -1: never
    QTest::addColumn<JobStep>("endedAt");
    QTest::addColumn<bool>("lineLost");
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<QList<int>>("differing");

    QTest::addRow("clean line") << 0 << false << 0 << -1 << JobStep::Done << false << kWritableRows << false << true
                                << QList<int>{};
    // A refused row was never written: it is not read back, and the charger keeps its old value of it.
    QTest::addRow("refused row left out") << kMaxCurrentRow << true << 0 << -1 << JobStep::Done << false
                                          << kWritableRows - 1 << true << true << QList<int>{};
    // Stopped at the fifth row once the charger refused it: the rows after it had got through by then.
    QTest::addRow("refused row stops the send") << kMaxCurrentRow << false << 0 << -1 << JobStep::Send << false
                                                << kWritableRows - 1 << true << true << QList<int>{};
    QTest::addRow("line lost during the backup") << 0 << false << 0 << kFramesBeforeJob + 50 << JobStep::Backup << true
                                                 << 0 << false << false << QList<int>{};
    // The charger answers the frame it hangs up after: 101 sets were acknowledged.
    QTest::addRow("line lost during the send") << 0 << false << 0 << kFirstSetFrame + 100 << JobStep::Send << true << 101
                                               << true << true << QList<int>{};
    // Every row arrived, but the download end did not: whether the charger took the rows into use is
    // not known, so it may hold either profile.
    QTest::addRow("line lost at the download end") << 0 << false << 0 << kFirstSetFrame + kWritableRows - 1
                                                   << JobStep::Send << true << kWritableRows << true << true
                                                   << QList<int>{};
    QTest::addRow("line lost during the read-back") << 0 << false << 0 << kFirstSetFrame + kWritableRows + 40
                                                    << JobStep::ReadBack << true << kWritableRows << false << true
                                                    << QList<int>{};
    QTest::addRow("read back different") << 0 << false << kRowAfter << -1 << JobStep::Done << false << kWritableRows
                                         << true << true << QList<int>{kRowAfter};
}

void TestSendJob::outcomeOfFaults()
{
    QFETCH(int, refused);
    QFETCH(bool, leaveOut);
    QFETCH(int, misstored);
    QFETCH(int, hangUpAfter);
    QFETCH(JobStep, endedAt);
    QFETCH(bool, lineLost);
    QFETCH(int, written);
    QFETCH(bool, mixed);
    QFETCH(bool, backedUp);
    QFETCH(QList<int>, differing);

    ChargerFaults faults;
    if (refused)
        faults.refuseIds = {refused};
    if (misstored)
        faults.misstoreIds = {misstored};
    faults.hangUpAfterFrames = hangUpAfter;
    Bench b(faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    b.link.setRowFailurePolicy([leaveOut](const RowFailure &) {
        return leaveOut ? RowFailureChoice::LeaveOut : RowFailureChoice::Stop;
    });
    const QByteArray chargerBefore = b.model.activeProfileFile();
    QTemporaryDir data;
    SendJob job(b.link, {{}, true, data.path(), true});
    const SendOutcome outcome = RunTask(job.run(profileToSend()));

    QCOMPARE(outcome.endedAt, endedAt);
    QCOMPARE(outcome.lineLost, lineLost);
    QCOMPARE(outcome.written, written);
    QCOMPARE(outcome.total, kWritableRows);
    QCOMPARE(outcome.mayHoldMixedProfile, mixed);
    QCOMPARE(outcome.backedUp(), backedUp);
    QCOMPARE(outcome.differing, differing);
    QCOMPARE(outcome.succeeded(), endedAt == JobStep::Done && differing.isEmpty() && written == kWritableRows);
    if (refused)
        QCOMPARE(outcome.leftOut.first(), refused);
    if (backedUp) {
        // The backup holds what the charger held before the send, whatever happened after it.
        QFile backup(outcome.backup.path);
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QCOMPARE(backup.readAll(), chargerBefore);
    }
    // A lost line ends the connection with the port's message, once, after the job.
    QCOMPARE(b.link.isOpen(), !lineLost);
    QCOMPARE(b.messages.reported.size(), lineLost ? 1 : 0);
}

void TestSendJob::silentChargerEndsTheJobInAFewTimeouts_data()
{
    QTest::addColumn<int>("silentAfter"); ///< frames the charger answers after the login, then nothing
    QTest::addColumn<JobStep>("endedAt");
    QTest::addColumn<bool>("started");    ///< the download start was taken
    QTest::addColumn<int>("written");
    QTest::addColumn<bool>("endTaken");
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<bool>("backedUp");
    QTest::addRow("during the backup") << kFramesBeforeJob + 50 << JobStep::Backup << false << 0 << false << false << false;
    QTest::addRow("at the download start") << kFramesBeforeJob + kBackupFrames << JobStep::Send << false << 0 << false
                                           << false << true;
    QTest::addRow("during the send") << kFirstSetFrame + 60 << JobStep::Send << true << 61 << false << true << true;
    QTest::addRow("at the download end") << kFirstSetFrame + kWritableRows - 1 << JobStep::Send << true << kWritableRows
                                         << false << true << true;
    // The end was taken: the charger holds the new profile, but no read-back proves it.
    QTest::addRow("during the read-back") << kFirstSetFrame + kWritableRows + 40 << JobStep::ReadBack << true
                                          << kWritableRows << true << false << true;
}

// A charger that stops answering while the port stays open (a cable pulled at the charger, a charger
// switched off behind a USB adapter) ends the job within a few reply time-outs, says after which row,
// and is not asked for anything more: no further rounds, no download end, no read-back, no logout.
void TestSendJob::silentChargerEndsTheJobInAFewTimeouts()
{
    QFETCH(int, silentAfter);
    QFETCH(JobStep, endedAt);
    QFETCH(bool, started);
    QFETCH(int, written);
    QFETCH(bool, endTaken);
    QFETCH(bool, mixed);
    QFETCH(bool, backedUp);
    ChargerFaults faults;
    faults.silentAfterFrames = silentAfter;
    Bench b(faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    QTemporaryDir data;
    SendJob job(b.link, {{}, true, data.path(), true});
    QElapsedTimer took;
    took.start();
    const SendOutcome outcome = RunTask(job.run(profileToSend()));
    const qint64 ms = took.elapsed();

    QCOMPARE(outcome.endedAt, endedAt);
    QVERIFY(outcome.lineLost);
    QVERIFY(outcome.chargerSilent);
    QCOMPARE(outcome.startAcknowledged, started);
    QCOMPARE(outcome.written, written);
    QCOMPARE(outcome.endAcknowledged, endTaken);
    QCOMPARE(outcome.mayHoldMixedProfile, mixed);
    QCOMPARE(outcome.backedUp(), backedUp);
    QVERIFY(!outcome.succeeded());
    QVERIFY(outcome.lastAnsweredRow != 0 || endedAt == JobStep::Send);
    // The port is fine: no message of its own, and the link lets the charger go without a logout.
    QVERIFY(b.messages.reported.isEmpty());
    QVERIFY(!b.link.isOpen());
    // The whole job, answered part included, in well under a second of 10 ms time-outs; a row-by-row
    // wait for every remaining row would take many seconds.
    QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
}

void TestSendJob::roundsAndRepair_data()
{
    QTest::addColumn<IgnoreFirst>("ignoreFirst"); ///< row -> requests of it that go unanswered
    QTest::addColumn<QSet<int>>("misstoreOnce");      ///< rows the charger stores wrong the first time
    QTest::addColumn<QSet<int>>("refused");
    QTest::addColumn<int>("asked");                   ///< times the row-failure policy was asked
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QList<int>>("repaired");
    QTest::addColumn<QList<int>>("leftOut");

    // Five tries lost: the row is put aside, and the first further round gets it through.
    QTest::addRow("a row fails its five tries, then succeeds")
        << IgnoreFirst{{kMaxCurrentRow, 5}} << QSet<int>() << QSet<int>() << 0 << true << QList<int>{kMaxCurrentRow}
        << QList<int>{};
    // Five tries and the two rounds of five after them: only now is the policy asked (it leaves the row out).
    QTest::addRow("a row fails every round") << IgnoreFirst{{kMaxCurrentRow, 15}} << QSet<int>() << QSet<int>() << 1
                                             << false << QList<int>{} << QList<int>{kMaxCurrentRow};
    QTest::addRow("a row lost in every round but the last") << IgnoreFirst{{kMaxCurrentRow, 14}} << QSet<int>()
                                                            << QSet<int>() << 0 << true << QList<int>{kMaxCurrentRow}
                                                            << QList<int>{};
    // Acknowledged, yet stored other than sent: the read-back finds it, a send of that row repairs it.
    QTest::addRow("a read-back mismatch that a re-send repairs")
        << IgnoreFirst() << QSet<int>{kRowAfter} << QSet<int>() << 0 << true << QList<int>{kRowAfter} << QList<int>{};
    QTest::addRow("a row refused every time") << IgnoreFirst() << QSet<int>() << QSet<int>{kMaxCurrentRow} << 1
                                              << false << QList<int>{} << QList<int>{kMaxCurrentRow};
}

void TestSendJob::roundsAndRepair()
{
    QFETCH(IgnoreFirst, ignoreFirst);
    QFETCH(QSet<int>, misstoreOnce);
    QFETCH(QSet<int>, refused);
    QFETCH(int, asked);
    QFETCH(bool, succeeded);
    QFETCH(QList<int>, repaired);
    QFETCH(QList<int>, leftOut);
    ChargerFaults faults;
    faults.ignoreFirst = ignoreFirst;
    faults.misstoreOnceIds = misstoreOnce;
    faults.refuseIds = refused;
    Bench b(faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    int policyAsked = 0;
    b.link.setRowFailurePolicy([&policyAsked](const RowFailure &) {
        ++policyAsked;
        return RowFailureChoice::LeaveOut;
    });
    SendJob job(b.link, {{}, false, QString(), true});
    const SendOutcome outcome = RunTask(job.run(profileToSend()));

    QCOMPARE(policyAsked, asked);
    QCOMPARE(outcome.succeeded(), succeeded);
    QCOMPARE(outcome.repaired, repaired);
    QCOMPARE(outcome.leftOut, leftOut);
    // A row left out keeps the charger's value, which the read-back names; a refused one is not read back.
    QList<int> readBackDifferent = leftOut;
    readBackDifferent.removeIf([&refused](int id) { return refused.contains(id); });
    QCOMPARE(outcome.differing, readBackDifferent);
    QCOMPARE(outcome.mayHoldMixedProfile, !succeeded);
    if (succeeded)
        QCOMPARE(b.model.activeProfileFile(), FormatProfileFile(profileToSend(), QString()));
}

void TestSendJob::progressRunsForwardOverAllSteps()
{
    Bench b({});
    QVERIFY(RunTask(b.link.connectCommand()));
    QTemporaryDir data;
    SendJob job(b.link, {{}, true, data.path(), true});
    QList<JobProgress> seen;
    connect(&job, &SendJob::progressed, this, [&seen](const JobProgress &p) { seen << p; });
    QVERIFY(RunTask(job.run(profileToSend())).succeeded());

    const int total = ChargerLink::kReceiveProgressMaximum * 2 + ChargerLink::kSendProgressMaximum;
    QList<JobStep> steps;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].total, total);
        if (i > 0)
            QVERIFY2(seen[i].done >= seen[i - 1].done, "the bar ran backwards");
        if (steps.isEmpty() || steps.last() != seen[i].step)
            steps << seen[i].step;
    }
    QCOMPARE(steps, (QList<JobStep>{JobStep::Backup, JobStep::Send, JobStep::ReadBack}));
    QCOMPARE(seen.last().done, total);
}

void TestSendJob::declinedCheckSendsNothing()
{
    Bench b({});
    QVERIFY(RunTask(b.link.connectCommand()));
    const qsizetype before = b.model.log().size();
    bool looked = false;
    SendJob job(b.link, {[&looked](const Capsule &) { return !(looked = true); }, true, QDir::tempPath(), true});
    const SendOutcome outcome = RunTask(job.run(profileToSend()));
    QVERIFY(looked);
    QVERIFY(outcome.declined);
    QCOMPARE(outcome.endedAt, JobStep::Check);
    QCOMPARE(b.model.log().size(), before);
}

void TestSendJob::cancelEndsTheJobAfterTheRunningRow()
{
    Bench b({});
    QVERIFY(RunTask(b.link.connectCommand()));
    SendJob job(b.link, {{}, false, QString(), true});
    connect(&job, &SendJob::progressed, &job, [&job](const JobProgress &p) {
        if (p.step == JobStep::Send && p.done == 30)
            job.cancel();
    });
    const SendOutcome outcome = RunTask(job.run(profileToSend()));
    QCOMPARE(outcome.endedAt, JobStep::Send);
    QVERIFY(outcome.cancelled);
    QVERIFY(!outcome.readBackRan); // the user said stop
    QCOMPARE(outcome.written, 30);
    QVERIFY(outcome.mayHoldMixedProfile);
    QVERIFY(b.link.isOpen());
}

void TestSendJob::receiveOutcomeOfFaults_data()
{
    QTest::addColumn<int>("unanswered");  ///< a row the charger never answers; 0: none
    QTest::addColumn<int>("hangUpAfter"); ///< frames after which the line vanishes; -1: never
    QTest::addColumn<int>("arrived");
    QTest::addColumn<bool>("lineLost");
    QTest::addRow("clean line") << 0 << -1 << 164 << false;
    QTest::addRow("a row not answered, left out") << 30 << -1 << 163 << false;
    // The answer to the 40th get comes just before the line's end: 40 rows arrived.
    QTest::addRow("line lost") << 0 << kFramesBeforeJob + 40 << 40 << true;
}

void TestSendJob::receiveOutcomeOfFaults()
{
    QFETCH(int, unanswered);
    QFETCH(int, hangUpAfter);
    QFETCH(int, arrived);
    QFETCH(bool, lineLost);
    ChargerFaults faults;
    if (unanswered)
        faults.ignoreIds = {unanswered};
    faults.hangUpAfterFrames = hangUpAfter;
    Bench b(faults);
    b.model.loadActiveProfile(profileToSend());
    QVERIFY(RunTask(b.link.connectCommand()));
    b.link.setRowFailurePolicy([](const RowFailure &) { return RowFailureChoice::LeaveOut; });
    // A marker in every row the job starts from: a row that does not arrive keeps it.
    Capsule start;
    const int marker = 4321;
    std::uint8_t hi = 0, lo = 0;
    while (start.GetNextPar(hi, lo, hi, lo))
        start.PutDataToCapsule(hi, lo, marker);

    ReceiveJob job(b.link);
    const ReceiveOutcome outcome = RunTask(job.run(start));
    QCOMPARE(outcome.arrived, arrived);
    QCOMPARE(outcome.total, 164);
    QCOMPARE(outcome.lineLost, lineLost);
    QCOMPARE(outcome.missing.size(), 164 - arrived);
    QCOMPARE(outcome.complete(), arrived == 164);
    hi = lo = 0;
    while (start.GetNextPar(hi, lo, hi, lo)) {
        const int id = MakeParID(hi, lo);
        QCOMPARE(outcome.profile.GetDataFromCapsule(hi, lo),
                 outcome.missing.contains(id) ? marker : b.model.activeProfile().GetDataFromCapsule(hi, lo));
    }
}

// A station runs one job per port, each on a thread of its own with its own line and link: the jobs
// share nothing, and each wait runs in its own thread.
void TestSendJob::jobsRunSideBySideOnThreadsOfTheirOwn()
{
    constexpr int kPorts = 3;
    QTemporaryDir data;
    bool succeeded[kPorts] = {};
    std::unique_ptr<QThread> threads[kPorts];
    for (int port = 0; port < kPorts; ++port) {
        threads[port].reset(QThread::create([port, &succeeded, &data] {
            Bench b({});
            if (!RunTask(b.link.connectCommand()))
                return;
            SendJob job(b.link, {{}, true, data.filePath(QString::number(port)), true});
            succeeded[port] = RunTask(job.run(profileToSend())).succeeded()
                              && b.model.activeProfileFile() == FormatProfileFile(profileToSend(), QString());
        }));
        threads[port]->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    for (bool ok : succeeded)
        QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestSendJob)
#include "tst_send_job.moc"
