#pragma once

#include "capsule.h"
#include "frame_codec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QHash>
#include <QSet>
#include <QString>

#include <random>
#include <utility>

namespace kw::sim {

/// What the charger reports in its read-only rows 1..6.
struct ChargerIdentity
{
    int typeDigit = 9;     ///< last digit of the type number: 9 is a ZLT 519
    int serialMsb = 0;
    int serialLsb = 23456;
    int dateWord = 5889;   ///< production date as the charger encodes it
    int year = 2002;
    int firmware = 204;    ///< version x 100
};

/// Misbehaviour on request. The frame counts cover the frames received while logged in, from the first
/// login on, across logouts and new logins.
struct ChargerFaults
{
    bool silent = false;            ///< never answers
    int silentFirstFrames = 0;      ///< ignores the first N frames after login
    QSet<int> refuseIds;            ///< answers sets of these ids with op 68
    QSet<int> ignoreIds;            ///< never answers frames for these ids
    QSet<int> misstoreIds;          ///< acknowledges sets of these ids but keeps the value one higher
    QSet<int> misstoreOnceIds;      ///< the same for the first set of each of these ids only
    QHash<int, int> ignoreFirst;    ///< id -> how many of its first requests go unanswered
    double dropRate = 0, corruptRate = 0; quint32 seed = 1; ///< per reply byte, reproducible
    double corruptInRate = 0;       ///< per byte from the tool, before the charger reads it (same seed)
    double dropInRate = 0;          ///< per byte from the tool: lost before the charger reads it
    int strayBeforeReply = -1;      ///< one stray byte before reply N (1-based)
    int loseEndOfReply = -1;        ///< reply N (1-based) goes out without its end byte
    int hangUpAfterFrames = -1;     ///< stops answering and reports hungUp() after N frames
    /// Answers nothing after N frames while the line stays open: a cable pulled at the charger, a
    /// charger switched off behind a USB adapter. -1: never.
    int silentAfterFrames = -1;
    bool oldFirmware = false;       ///< reports firmware 199
    /// ms that each reply waits, whole, after its last byte before it reaches the tool: the latency
    /// timer of a USB adapter. Applied by the line (zlt-sim, ModelChannel), not by the model.
    int latencyMs = 0;
};

/// Firmware version that oldFirmware reports: just below the 2.00 that the tool asks for.
inline constexpr int kOldFirmwareVersion = 199;
/// The byte that strayBeforeReply puts in front of a reply.
inline constexpr char kStrayByte = 0x00;
/// Value byte of an op-68 refusal (NAK); a reply carries at least one value byte.
inline constexpr std::uint8_t kNak = 21;
/// The longest latency fault, in ms.
inline constexpr int kMaxLatencyMs = 60'000;

/// Reads one --fault argument ("silent", "silent-first=N", "refuse=ID", "ignore=ID", "misstore=ID",
/// "misstore-once=ID", "ignore-first=ID:N", "drop=RATE",
/// "corrupt=RATE", "corrupt-in=RATE", "drop-in=RATE", "stray-before=N", "lose-end-of=N", "hang-up-after=N", "old-firmware",
/// "latency=MS") into faults. Ids are decimal or 0x-hex, rates 0..1, latency 0..kMaxLatencyMs. Returns an
/// empty text, or what is wrong with the argument.
QString ApplyFaultArgument(const QString &argument, ChargerFaults &faults);

/// A ZLT5 charger as seen from its serial line.
///
/// Before login it only watches for the login text (login word, CR LF); wake-up texts ("dummy" CR LF)
/// are ignored in every state, and a login text while logged in starts the session afresh. Requests
/// may be 8 bytes (a get has no value byte); a frame is taken when its Length equals its size and the
/// checksum matches. Invalid frames, gets of unknown ids and anything before login get no answer.
///
/// Sets go into the pending profile while a download runs (download start copies the active profile,
/// download end activates it); a set outside a download changes the active profile at once, as the
/// charger keeps working with whatever it was told last. Gets always read the active profile. Sets of
/// the identity rows, of unknown ids and of unknown commands are refused with op 68.
class ChargerModel
{
public:
    explicit ChargerModel(const QByteArray &loginWord, ChargerIdentity identity = {}, ChargerFaults faults = {});

    /// Bytes from the tool, in arrival order; returns the reply bytes (may be empty).
    QByteArray receive(const QByteArray &bytes);

    bool loggedIn() const { return m_loggedIn; }
    bool hungUp() const { return m_hungUp; }
    bool downloading() const { return m_downloading; }
    const ChargerFaults &faults() const { return m_faults; }

    /// The profile in use (after the last download end), identity rows included.
    const kw::Capsule &activeProfile() const { return m_active; }
    /// FormatProfileFile(activeProfile(), "").
    QByteArray activeProfileFile() const;
    /// Replaces the profile rows of the active profile (the identity stays the charger's own).
    void loadActiveProfile(const kw::Capsule &profile);

    /// A station's line of units on this port: after each logout the unit is taken away, and gapMs later
    /// the next one is put in (its serial number one higher, the profile the first one started with).
    /// After units units have been taken away the port stays empty. Off (one unit for ever) by default.
    void setUnitChange(int units, int gapMs);
    /// The units put in so far, the first one included.
    int unitsPutIn() const { return m_unitsPutIn; }

    /// Where every download end writes the active profile file; empty: nowhere.
    void setProfileDumpPath(const QString &path) { m_dumpPath = path; }
    /// Writes the active profile file to the dump path; an empty text on success, else the reason.
    QString writeProfileDump() const;
    /// The failure of the last dump written by a download end, cleared by reading it.
    QString takeDumpError() { return std::exchange(m_dumpError, QString()); }

    struct FrameRecord
    {
        bool fromTool;
        QByteArray bytes;      ///< as on the line; a login text is recorded as "<login>"
        qint64 msSinceStart;   ///< ms since the model was made
        bool isText = false;   ///< a plain text (login or wake-up) rather than a frame
    };
    /// Every frame (and plain text) in both directions; replies as they left, faults applied.
    const QList<FrameRecord> &log() const { return m_log; }

private:
    void takeByte(char byte, QByteArray &out);
    /// False while no unit is on the port; puts the next one in once the gap has passed.
    bool unitPresent();
    void takeUnitAway();
    void startSession();
    QByteArray answer(const QByteArray &frame);
    QByteArray answerGet(int id);
    QByteArray answerSet(int id, const QByteArray &value);
    QByteArray answerCommand(int id, const QByteArray &value);
    QByteArray applyLineFaults(QByteArray reply);
    char corruptIncoming(char byte);
    void record(bool fromTool, const QByteArray &bytes, bool isText = false);

    QByteArray m_loginText;
    ChargerFaults m_faults;
    kw::Capsule m_active;
    kw::Capsule m_pending;
    bool m_downloading = false;
    bool m_loggedIn = false;
    bool m_hungUp = false;
    int m_framesSinceLogin = 0;
    int m_replies = 0;
    QByteArray m_tail; ///< the last bytes received, to spot the plain texts
    /// The bytes since the last line end or whole frame: a login counts only as a line of its own, as
    /// a charger that reads its login word as the whole line up to CR LF takes it.
    QByteArray m_line;
    bool m_lineTooLong = false;
    kw::FrameAssembler m_assembler;
    std::mt19937 m_random;
    std::mt19937 m_inRandom; ///< its own stream, so corrupt-in leaves the replies' draws as they were
    std::mt19937 m_dropInRandom; ///< drop-in's own stream, for the same reason
    QString m_dumpPath;
    QString m_dumpError;
    int m_unitsLeft = -1;      ///< units still to come and go; -1: no unit change
    int m_unitGapMs = 0;
    qint64 m_absentUntilMs = -1; ///< no unit until then (ms on m_clock); -1: a unit is there
    int m_unitsPutIn = 1;
    kw::Capsule m_firstProfile; ///< what every new unit starts with
    QElapsedTimer m_clock;
    QList<FrameRecord> m_log;
};

} // namespace kw::sim
