#include "connection_texts.h"

#include "port_errors.h"
#include "string_table.h"

#include <QStringList>

namespace kw {

namespace {

constexpr int kTextLineClosed = 4700;
constexpr int kTextNotOpened = 4731;
constexpr int kTextNoAnswer = 4732;
constexpr int kTextCheckChargerAndWord = 4733;
constexpr int kTextJoinDialout = 4734;
constexpr int kTextPortReason = 4735;
constexpr int kTextCheckCableAndPower = 4736;
constexpr int kTextFailedDuringLogin = 4737;
constexpr int kTextCloseOtherProgram = 4738;
constexpr int kTextCheckPlugAndPort = 4739;
constexpr int kTextStoppedAnsweringAfter = 4614; ///< "%1 stopped: the charger on %3 stopped answering after %2."
constexpr int kTextDidNotAnswer = 4615;          ///< "%1 stopped: the charger on %2 did not answer."

/// Whether a refused permission means the user lacks the serial ports' group: on Linux the devices
/// belong to the group dialout; elsewhere the program knows no such remedy.
#if defined(Q_OS_LINUX)
constexpr bool kSerialGroupHint = true;
#else
constexpr bool kSerialGroupHint = false;
#endif

/// What to do about a port that could not be opened, by its code: 0 when the program knows nothing
/// better than the reason itself.
int OpenRemedy(int code)
{
    switch (code) {
    case kPortErrorAccessDenied:
        return kSerialGroupHint ? kTextJoinDialout : 0;
    case kPortErrorInUse:
        return kTextCloseOtherProgram;
    case kPortErrorNotFound:
    case kPortErrorVanished:
        return kTextCheckPlugAndPort;
    default:
        return 0;
    }
}

} // namespace

PortFailure SplitPortFailure(const QString &device, const QString &detail)
{
    const bool named = !device.isEmpty() && detail.startsWith(device)
                       && (detail.size() == device.size() || detail.at(device.size()) == QLatin1Char(':')
                           || detail.at(device.size()) == QLatin1Char(' '));
    if (named) {
        const qsizetype colon = detail.indexOf(QLatin1String(": "), device.size());
        if (colon >= 0)
            return {detail.left(colon), detail.mid(colon + 2)};
        if (detail.size() == device.size())
            return {device, QString()};
    }
    return {device, detail};
}

QString PortNotOpenedText(const QString &device, const SerialChannel::Result &failure, int languageOffset)
{
    const Language lang(languageOffset);
    PortFailure split = SplitPortFailure(device, failure.detail);
    if (split.reason.isEmpty())
        split.reason = PortErrorText(failure.errorCode, languageOffset);
    QStringList lines{lang.GetResText(kTextNotOpened).arg(split.port, split.reason)};
    if (const int remedy = OpenRemedy(failure.errorCode))
        lines << lang.GetResText(remedy);
    return lines.join(QLatin1Char('\n'));
}

QString NoAnswerText(const QString &device, int languageOffset)
{
    const Language lang(languageOffset);
    return lang.GetResText(kTextNoAnswer).arg(device) + QLatin1Char('\n') + lang.GetResText(kTextCheckChargerAndWord);
}

QString LineFailedText(const QString &device, const QString &detail, bool connected, int languageOffset)
{
    const Language lang(languageOffset);
    PortFailure split = SplitPortFailure(device, detail);
    // A line that closed without a word from the port is the plainest case: the device went away.
    if (split.reason.isEmpty())
        split.reason = lang.GetResText(kTextLineClosed);
    const int causeId = connected ? kTextPortReason : kTextFailedDuringLogin;
    const QString cause = lang.GetResText(causeId).arg(split.port, split.reason);
    return cause + QLatin1Char('\n') + lang.GetResText(kTextCheckCableAndPower);
}

QString StoppedAnsweringText(const QString &stepName, const QString &device, const QString &lastRow, int languageOffset)
{
    const Language lang(languageOffset);
    if (lastRow.isEmpty())
        return lang.GetResText(kTextDidNotAnswer).arg(stepName, device);
    return lang.GetResText(kTextStoppedAnsweringAfter).arg(stepName, lastRow, device);
}

} // namespace kw
