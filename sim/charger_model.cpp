/*
 * Plays the charger's end of the serial line, byte by byte. receive() runs the tool's bytes
 * through the incoming faults into takeByte(), which picks out login lines, wake-up texts and
 * frames. Once logged in, a frame goes to answer(), and its reply passes applyLineFaults() before
 * it is logged and returned. Sets land in m_active, or in m_pending while a download runs. Nothing
 * happens between calls: a unit change falls due only when receive() next looks at the clock. Call
 * setUnitChange() after loadActiveProfile(), because it copies the profile that later units start
 * with.
 */
#include "charger_model.h"

#include "profile_file.h"
#include "string_table.h"
#include "value_helpers.h"
#include "whole_file_write.h"

#include <algorithm>
#include <limits>

namespace kw::sim {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kWakeUpText = QByteArrayLiteral("dummy\r\n");
// Logged in place of the login text, so the login word itself does not show up in the log.
const QByteArray kLoginRecord = QByteArrayLiteral("<login>");

// Two bounds are enough because the identity rows have consecutive ids, 1 to 6.
bool isIdentityRow(int id) { return id >= kParTypeLastDigit && id <= kParFirmwareVersion; }

// The charger's own test: like the tool's, but a request without a value byte (a get) is 8 bytes.
bool isValidRequest(const QByteArray &frame)
{
    // The size test comes first so that frame[4] exists. The Length byte counts the whole frame,
    // so a frame of more than 255 bytes can't match it.
    return frame.size() >= kFrameOverhead && std::uint8_t(frame[4]) == frame.size() && FrameChecksumMatches(frame);
}

QByteArray reply(std::uint8_t op, int id, const QByteArray &value)
{
    SendBuffer buffer;
    BuildFrame(buffer, op, HiByte(id), LoByte(id), value);
    return buffer.toByteArray();
}

QByteArray refusal(int id) { return reply(kOpErrorOnSet, id, QByteArray(1, char(kNak))); }

// Zero is a valid count here; callers that need at least 1 test for it themselves. On text that is
// no number or overflows int, toInt() returns 0, so only ok tells a failure from a real 0.
std::optional<int> parseCount(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 ? std::optional(n) : std::nullopt;
}

std::optional<int> parseId(const QString &text)
{
    // "0x1F" and "31" both give 31; "0x10000" is 65536 and fails the range test, since an id has
    // to fit the two id bytes of a frame.
    bool ok = false;
    const int id = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                              : text.toInt(&ok, 10);
    return ok && id >= 0 && id <= 0xFFFF ? std::optional(id) : std::nullopt;
}

std::optional<double> parseRate(const QString &text)
{
    bool ok = false;
    const double rate = text.toDouble(&ok);
    // Both comparisons are false for NaN, so the text "nan" is turned down along with rates
    // outside the range.
    return ok && rate >= 0.0 && rate <= 1.0 ? std::optional(rate) : std::nullopt;
}

/// A fault by its name in --fault, and the member of ChargerFaults it sets.
template <typename Value>
struct NamedFault
{
    const char *name;
    // Applied as faults.*(fault->member). Value ties a fault to the table of its kind, so a new
    // fault of a known kind needs a field and a table row but no new branch.
    Value ChargerFaults::*member;
};

/// The faults that are only switched on: NAME alone.
constexpr NamedFault<bool> kSwitchFaults[] = {
    {"silent", &ChargerFaults::silent},
    {"old-firmware", &ChargerFaults::oldFirmware},
};

/// The faults that name a property id (ID=decimal or 0x-hex), once per id.
constexpr NamedFault<QSet<int>> kIdFaults[] = {
    {"refuse", &ChargerFaults::refuseIds},
    {"ignore", &ChargerFaults::ignoreIds},
    {"misstore", &ChargerFaults::misstoreIds},
    {"misstore-once", &ChargerFaults::misstoreOnceIds},
};

/// The faults that take a rate between 0 and 1.
constexpr NamedFault<double> kRateFaults[] = {
    {"drop", &ChargerFaults::dropRate},
    {"corrupt", &ChargerFaults::corruptRate},
    {"corrupt-in", &ChargerFaults::corruptInRate},
    {"drop-in", &ChargerFaults::dropInRate},
};

/// The faults that take a count of frames or replies.
constexpr NamedFault<int> kCountFaults[] = {
    {"silent-first", &ChargerFaults::silentFirstFrames},
    {"stray-before", &ChargerFaults::strayBeforeReply},
    {"lose-end-of", &ChargerFaults::loseEndOfReply},
    {"hang-up-after", &ChargerFaults::hangUpAfterFrames},
    {"silent-after", &ChargerFaults::silentAfterFrames},
};

/// The entry of a fault table named name; null when the table has none.
template <typename Value, std::size_t N>
const NamedFault<Value> *faultNamed(const NamedFault<Value> (&table)[N], const QString &name)
{
    for (const NamedFault<Value> &fault : table) {
        if (name == QLatin1String(fault.name))
            return &fault;
    }
    return nullptr;
}

/// Reads "ignore-first=ID:N": the first N requests for ID go unanswered.
QString applyIgnoreFirst(const QString &arg, ChargerFaults &faults)
{
    const qsizetype colon = arg.indexOf(QLatin1Char(':'));
    // Without a colon, left(-1) yields the whole text, so the id may still parse; the missing
    // count is what then makes the argument fail.
    const auto id = parseId(arg.left(colon));
    const auto n = colon < 0 ? std::nullopt : parseCount(arg.mid(colon + 1));
    if (!id || !n)
        return QStringLiteral("fault 'ignore-first' takes ID:N, not '%1'").arg(arg);
    // "0x20:2" leaves the first two requests for id 32 unanswered. A second argument for the same
    // id replaces the count.
    faults.ignoreFirst.insert(*id, *n);
    return {};
}

/// Reads "latency=MS", up to kMaxLatencyMs.
QString applyLatency(const QString &arg, ChargerFaults &faults)
{
    const auto ms = parseCount(arg);
    if (!ms || *ms > kMaxLatencyMs)
        return QStringLiteral("fault 'latency': '%1' is no time in ms (0..%2)").arg(arg).arg(kMaxLatencyMs);
    faults.latencyMs = *ms;
    return {};
}

} // namespace

// Each error return comes before the write to faults, so a bad argument leaves them as they were.
// Repeated arguments add up for id sets, while for rates, counts and the latency the last one
// wins.
QString ApplyFaultArgument(const QString &argument, ChargerFaults &faults)
{
    // Only the first '=' splits the text. With none, left(-1) gives the whole argument as the
    // name.
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    const QString name = argument.left(eq);
    const QString arg = eq < 0 ? QString() : argument.mid(eq + 1);
    // Kept apart from arg because "silent=" has an argument, though an empty one, and is refused
    // for it.
    const bool hasArg = eq >= 0;

    if (const NamedFault<bool> *fault = faultNamed(kSwitchFaults, name)) {
        if (hasArg)
            return QStringLiteral("fault '%1' takes no argument").arg(name);
        faults.*(fault->member) = true;
        return {};
    }
    if (!hasArg)
        return QStringLiteral("fault '%1' needs an argument (NAME=ARG)").arg(name);

    if (const NamedFault<QSet<int>> *fault = faultNamed(kIdFaults, name)) {
        const auto id = parseId(arg);
        if (!id)
            return QStringLiteral("fault '%1': '%2' is no property id (0..65535)").arg(name, arg);
        (faults.*(fault->member)).insert(*id);
        return {};
    }
    if (name == QLatin1String("ignore-first"))
        return applyIgnoreFirst(arg, faults);
    if (const NamedFault<double> *fault = faultNamed(kRateFaults, name)) {
        const auto rate = parseRate(arg);
        if (!rate)
            return QStringLiteral("fault '%1': '%2' is no rate between 0 and 1").arg(name, arg);
        faults.*(fault->member) = *rate;
        return {};
    }
    if (const NamedFault<int> *fault = faultNamed(kCountFaults, name)) {
        const auto n = parseCount(arg);
        // A reply is counted from 1.
        const bool countsReplies = name == QLatin1String("stray-before") || name == QLatin1String("lose-end-of");
        // applyLineFaults() raises its counter before comparing, so the first reply is number 1
        // and a 0 would never match. The frame counts may be 0: "hang-up-after=0" hangs up at the
        // first login.
        if (!n || (countsReplies && *n == 0))
            return QStringLiteral("fault '%1': '%2' is no valid count").arg(name, arg);
        faults.*(fault->member) = *n;
        return {};
    }
    if (name == QLatin1String("latency"))
        return applyLatency(arg, faults);
    return QStringLiteral("unknown fault '%1'").arg(name);
}

// The seeds are read from m_faults, as faults has been moved from by then; this relies on m_faults
// being declared before the generators. The two masks give each generator its own seed: seed 1
// becomes 0x5A5A5A5B and 0xA5A5A5A4 for the incoming ones.
ChargerModel::ChargerModel(const QByteArray &loginWord, ChargerIdentity identity, ChargerFaults faults)
    : m_loginText(loginWord + kLineEnd), m_faults(std::move(faults)), m_random(m_faults.seed),
      m_inRandom(m_faults.seed ^ 0x5A5A5A5Au), m_dropInRandom(m_faults.seed ^ 0xA5A5A5A5u)
{
    // Log times and the gap between units are both measured on this clock, so it has to run before
    // the first byte arrives.
    m_clock.start();
    const int firmware = m_faults.oldFirmware ? kOldFirmwareVersion : identity.firmware;
    const std::pair<int, int> rows[] = {
        {kParTypeLastDigit, identity.typeDigit}, {kParSerialMsb, identity.serialMsb},
        {kParSerialLsb, identity.serialLsb},     {kParProductionDate, identity.dateWord},
        {kParProductionYear, identity.year},     {kParFirmwareVersion, firmware},
    };
    for (const auto &[id, value] : rows)
        m_active.PutDataToCapsule(HiByte(id), LoByte(id), value);
    m_pending = m_active;
}

void ChargerModel::setUnitChange(int units, int gapMs)
{
    m_unitsLeft = std::max(0, units);
    m_unitGapMs = std::max(0, gapMs);
    // A snapshot: a profile loaded or set after this call changes the unit now on the port, but
    // not the ones that follow.
    m_firstProfile = m_active;
}

// With 2 units, the first logout leaves 1 and sets the time for the next unit; the second leaves
// 0, and the maximum time keeps the port empty from then on.
void ChargerModel::takeUnitAway()
{
    --m_unitsLeft;
    m_absentUntilMs = m_unitsLeft > 0 ? m_clock.elapsed() + m_unitGapMs : std::numeric_limits<qint64>::max();
}

bool ChargerModel::unitPresent()
{
    if (m_absentUntilMs < 0)
        return true;
    if (m_clock.elapsed() < m_absentUntilMs)
        return false;
    m_absentUntilMs = -1;
    ++m_unitsPutIn;
    // Read before m_active is replaced, so the numbers go on from the unit just removed: 23456,
    // 23457, 23458. Taken from m_firstProfile, they would stop at 23457.
    const int serial = m_active.GetDataFromCapsule(HiByte(kParSerialLsb), LoByte(kParSerialLsb)) + 1;
    m_active = m_firstProfile;
    // The mask keeps the number in 16 bits: 65535 + 1 is stored as 0.
    m_active.PutDataToCapsule(HiByte(kParSerialLsb), LoByte(kParSerialLsb), serial & 0xFFFF);
    m_pending = m_active;
    // The new unit knows nothing of the old one's session, download or half-received input. The
    // frame and reply counts run on, so faults that count them span the units.
    m_loggedIn = false;
    m_downloading = false;
    m_assembler = FrameAssembler();
    m_tail.clear();
    m_line.clear();
    m_lineTooLong = false;
    return true;
}

QByteArray ChargerModel::activeProfileFile() const
{
    return FormatProfileFile(m_active, QString());
}

// m_pending is left alone, because a download start copies m_active over it. If a download is
// already running, its end replaces the rows loaded here with its own.
void ChargerModel::loadActiveProfile(const kw::Capsule &profile)
{
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    // Starts from 0/0 and feeds each id found back in as the place to continue from. Rows with
    // status 0 are skipped and keep the charger's own value.
    while (profile.GetNextPar(hi, lo, hi, lo)) {
        if (profile.GetStatusOfPar(hi, lo) != 0)
            m_active.PutDataToCapsule(hi, lo, profile.GetDataFromCapsule(hi, lo));
    }
}

QString ChargerModel::writeProfileDump() const
{
    // Having no dump path counts as success, so a download end reports no error when no dump was
    // asked for.
    if (m_dumpPath.isEmpty())
        return {};
    const FileWriteResult written = WriteWholeFile(m_dumpPath, activeProfileFile());
    return written.ok() ? QString() : m_dumpPath + QStringLiteral(": ") + FileWriteProblemText(written, Language::kEnglish);
}

QByteArray ChargerModel::receive(const QByteArray &bytes)
{
    QByteArray out;
    // Bytes sent while the port is empty are lost, not kept for the next unit.
    if (!unitPresent())
        return out;
    for (char byte : bytes) {
        // Tested for each byte, since an earlier byte of the same call may have completed a logout
        // or the last frame before a hang-up. The rest of the input is then discarded.
        if (m_hungUp || m_absentUntilMs >= 0)
            break;
        if (m_faults.dropInRate > 0) {
            std::uniform_real_distribution<double> chance(0.0, 1.0);
            // Draws lie in [0, 1), so rate 1 loses every byte. A lost byte skips corruptIncoming()
            // and takes no draw from its stream.
            if (chance(m_dropInRandom) < m_faults.dropInRate)
                continue;
        }
        takeByte(corruptIncoming(byte), out);
    }
    return out;
}

void ChargerModel::takeByte(char byte, QByteArray &out)
{
    m_tail.append(byte);
    // The line is only ever compared whole: one longer than the login is none, whatever follows.
    if (!m_lineTooLong) {
        m_line.append(byte);
        // The byte that makes the line too long is the last one stored, so m_line stays at most
        // one byte longer than the login text however much arrives without a line end.
        m_lineTooLong = m_line.size() > m_loginText.size();
    }
    const qsizetype keep = std::max(m_loginText.size(), kWakeUpText.size());
    if (m_tail.size() > keep)
        m_tail.remove(0, m_tail.size() - keep);
    m_assembler.AppendReceivedBytes(QByteArray(1, byte));

    // A text ends in LF and a frame in ETX, so a text is never mistaken for the end of a frame; the
    // text's bytes are taken back out of the assembler so that the next frame is seen at once.
    if (byte == '\n') {
        const bool wholeLine = !m_lineTooLong && m_line == m_loginText;
        m_line.clear();
        m_lineTooLong = false;
        if (wholeLine) {
            record(true, kLoginRecord, true);
            startSession();
            return;
        }
        // Compared with the end of the input, so noise before a wake-up text does no harm, whereas
        // the login has to be the whole line. Any other LF falls through, as it may be a byte
        // inside a frame.
        if (m_tail.endsWith(kWakeUpText)) {
            record(true, kWakeUpText, true);
            m_assembler = FrameAssembler();
            return;
        }
    }
    if (!m_assembler.FrameReceived())
        return;
    const QByteArray frame = m_assembler.ReceivedFrame();
    m_assembler.lowerFrameReceived();
    m_line.clear(); // a frame is no part of a text line
    m_lineTooLong = false;
    // Logged before the login test, so frames sent too early appear in the log although they are
    // neither counted nor answered.
    record(true, frame);
    if (!m_loggedIn)
        return;

    ++m_framesSinceLogin;
    QByteArray answered;
    // With silent-after=2, frames 1 and 2 may be answered and frame 3 is not. A silenced frame
    // does not reach answer() at all, so its set or logout has no effect either.
    const bool gone = m_faults.silentAfterFrames >= 0 && m_framesSinceLogin > m_faults.silentAfterFrames;
    if (!m_faults.silent && !gone && m_framesSinceLogin > m_faults.silentFirstFrames)
        answered = answer(frame);
    if (!answered.isEmpty()) {
        answered = applyLineFaults(answered);
        // The drop fault can remove every byte of a reply; nothing then left the charger, so
        // nothing is logged.
        if (!answered.isEmpty())
            record(false, answered);
        out += answered;
    }
    // Checked after the answer, so frame N itself still gets its reply.
    if (m_faults.hangUpAfterFrames >= 0 && m_framesSinceLogin >= m_faults.hangUpAfterFrames)
        m_hungUp = true;
}

// Also runs for a login in mid-session, where it abandons a running download. m_framesSinceLogin
// is not reset, as the faults count across logins.
void ChargerModel::startSession()
{
    m_assembler = FrameAssembler();
    m_loggedIn = true;
    m_downloading = false;
    // Matters for a count of 0, which no frame can trigger; for higher counts takeByte() has
    // already hung up.
    if (m_faults.hangUpAfterFrames >= 0 && m_framesSinceLogin >= m_faults.hangUpAfterFrames)
        m_hungUp = true;
}

QByteArray ChargerModel::answer(const QByteArray &frame)
{
    // Comes before the faults, so a damaged frame does not use up one of the ignore-first
    // requests.
    if (!isValidRequest(frame))
        return {};
    const int id = MakeParID(std::uint8_t(frame[2]), std::uint8_t(frame[3]));
    if (m_faults.ignoreIds.contains(id))
        return {};
    if (const auto left = m_faults.ignoreFirst.find(id); left != m_faults.ignoreFirst.end() && *left > 0) {
        // Counts down in place: from 2, the first two requests bring it to 0 and the third goes
        // on. Gets, sets and commands for the id all count.
        --*left;
        return {};
    }
    const auto op = std::uint8_t(frame[1]);
    const QByteArray value = GetFrameValueBytes(frame);
    if (op == kOpGetProp)
        return answerGet(id);
    if (op != kOpSetProp)
        return {};
    // Only sets get this far, so a refused id can still be read. Commands travel as sets and can
    // be refused the same way.
    if (m_faults.refuseIds.contains(id))
        return refusal(id);
    return id >= kFirstCommandId ? answerCommand(id, value) : answerSet(id, value);
}

QByteArray ChargerModel::answerGet(int id)
{
    const auto hi = HiByte(id);
    const auto lo = LoByte(id);
    // The root row is the capsule's starting point, no property of the charger.
    if (id == kParRoot || id >= kFirstCommandId || m_active.FindParIndex(hi, lo) < 0)
        return {};
    return reply(kOpSendProp, id, EncodeValue(m_active.GetDataFromCapsule(hi, lo)));
}

QByteArray ChargerModel::answerSet(int id, const QByteArray &value)
{
    const auto hi = HiByte(id);
    const auto lo = LoByte(id);
    // The empty-value test also ensures that DecodeValue() below has at least one byte to work on.
    if (id == kParRoot || isIdentityRow(id) || m_active.FindParIndex(hi, lo) < 0 || value.isEmpty())
        return refusal(id);
    // A set of 100 is stored as 101 but acknowledged as usual, so only a later get shows it.
    // remove() returns true just once per id, which limits misstore-once to one set; an id in
    // misstoreIds does not use up its entry there.
    const int misstored = m_faults.misstoreIds.contains(id) || m_faults.misstoreOnceIds.remove(id) ? 1 : 0;
    (m_downloading ? m_pending : m_active).PutDataToCapsule(hi, lo, DecodeValue(value) + misstored);
    return reply(kOpOkSet, id, QByteArray(1, char(kAck)));
}

QByteArray ChargerModel::answerCommand(int id, const QByteArray &value)
{
    const auto control = value.isEmpty() ? std::uint8_t(0) : std::uint8_t(value[0]);
    // Commands are acknowledged with their own control byte, not with kAck as property sets are.
    const QByteArray ack(1, char(control));
    if (id == kDownloadId && control == kSynDownloadStart) {
        // A second start during a download copies the active profile again, which discards the
        // sets made since the first.
        m_pending = m_active;
        m_downloading = true;
        return reply(kOpOkSet, id, ack);
    }
    if (id == kDownloadId && control == kEscDownloadEnd) {
        // An end without a start activates nothing new but is still acknowledged.
        if (m_downloading)
            m_active = m_pending;
        m_downloading = false;
        // Runs after the activation, so the file holds the new profile. A failed dump does not
        // change the acknowledgement; its reason waits in m_dumpError, which the next download end
        // overwrites.
        m_dumpError = writeProfileDump();
        return reply(kOpOkSet, id, ack);
    }
    if (id == kLogoutId && control == kEotLogout) {
        // A download cut short by a logout is dropped: the charger keeps its active profile.
        m_downloading = false;
        m_loggedIn = false;
        const QByteArray acknowledged = reply(kOpOkSet, id, ack);
        // -1 means that no unit change was set up. The acknowledgement is already built, so it
        // still goes out although the unit is now gone.
        if (m_unitsLeft >= 0)
            takeUnitAway();
        return acknowledged;
    }
    return refusal(id);
}

QByteArray ChargerModel::applyLineFaults(QByteArray reply)
{
    ++m_replies;
    if (m_faults.dropRate > 0 || m_faults.corruptRate > 0) {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // The mask starts at 1 because XOR with 0 would leave a byte unchanged while it counted as
        // corrupted.
        std::uniform_int_distribution<int> flip(1, 255);
        QByteArray sent;
        for (char byte : std::as_const(reply)) {
            // Three draws per byte whatever happens, so a seed gives the same line for the same requests.
            const double drop = chance(m_random);
            const double corrupt = chance(m_random);
            const int mask = flip(m_random);
            if (drop < m_faults.dropRate)
                continue;
            sent += corrupt < m_faults.corruptRate ? char(std::uint8_t(byte) ^ mask) : byte;
        }
        reply = sent;
    }
    // Works on what the drop fault left over, so the byte cut off is the last one still there. The
    // default of -1 matches no reply, as the numbers start at 1.
    if (m_replies == m_faults.loseEndOfReply)
        reply.chop(1);
    if (m_replies == m_faults.strayBeforeReply)
        reply.prepend(kStrayByte);
    return reply;
}

char ChargerModel::corruptIncoming(char byte)
{
    if (m_faults.corruptInRate <= 0)
        return byte;
    // Two draws per byte whatever happens, so a seed gives the same line for the same requests. A
    // frame that the charger takes although two of its bytes changed (the sum stays the same) writes
    // a wrong value: what only reading the profile back reveals.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> flip(1, 255);
    const double corrupt = chance(m_inRandom);
    const int mask = flip(m_inRandom);
    return corrupt < m_faults.corruptInRate ? char(std::uint8_t(byte) ^ mask) : byte;
}

// Incoming entries show the bytes as the charger saw them, after the drop-in and corrupt-in
// faults, so they can differ from what the tool sent.
void ChargerModel::record(bool fromTool, const QByteArray &bytes, bool isText)
{
    m_log.append(FrameRecord{fromTool, bytes, m_clock.elapsed(), isText});
}

} // namespace kw::sim
