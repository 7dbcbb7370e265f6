/*
 * Turns a port's state or event into text: fixed keys for programs, and wording in a given
 * language for people. An event's line starts with the state's text, fetched by number from the
 * string table, and then takes one of three paths: record not kept, record present, or plain
 * progress. Nothing is remembered between calls. Reasons that arrive in the event or record are
 * inserted as they are, in whatever language they were written.
 */
#include "port_event.h"

#include "string_table.h"

#include <QDir>
#include <QLocale>

namespace kw {

namespace {

int stateTextId(PortState state)
{
    // There is no default label, so a compiler can warn about a state without a text. Stopped
    // leaves the switch and gets 5212.
    switch (state) {
    case PortState::Waiting:
        return 5200;
    case PortState::PortUnavailable:
        return 5201;
    case PortState::Connecting:
        return 5202;
    case PortState::BackingUp:
        return 5203;
    case PortState::Sending:
        return 5204;
    case PortState::ReadingBack:
        return 5205;
    case PortState::Repairing:
        return 5206;
    case PortState::WritingSheet:
        return 5207;
    case PortState::Passed:
        return 5208;
    case PortState::Failed:
        return 5209;
    case PortState::Aborted:
        return 5210;
    case PortState::Remove:
        return 5211;
    // This number lies outside the run 5200 to 5212, so the numbers cannot be computed from the
    // order of the states.
    case PortState::NotRecorded:
        return 5154;
    case PortState::Stopped:
        break;
    }
    return 5212;
}

} // namespace

QString PortStateKey(PortState state)
{
    // Programs match on these keys: a renamed state has to keep its key.
    switch (state) {
    case PortState::Waiting:
        return QStringLiteral("waiting");
    case PortState::PortUnavailable:
        return QStringLiteral("port-unavailable");
    case PortState::Connecting:
        return QStringLiteral("connecting");
    case PortState::BackingUp:
        return QStringLiteral("backing-up");
    case PortState::Sending:
        return QStringLiteral("sending");
    case PortState::ReadingBack:
        return QStringLiteral("reading-back");
    case PortState::Repairing:
        return QStringLiteral("repairing");
    case PortState::WritingSheet:
        return QStringLiteral("writing-sheet");
    case PortState::Passed:
        return QStringLiteral("pass");
    case PortState::Failed:
        return QStringLiteral("fail");
    case PortState::Aborted:
        return QStringLiteral("aborted");
    case PortState::Remove:
        return QStringLiteral("remove");
    case PortState::NotRecorded:
        return QStringLiteral("not-recorded");
    case PortState::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

QString UnitStepText(const QString &step, const Language &language)
{
    // The keys are those PortWorker stores in failedStep; one changed in a single place would
    // reach people untranslated.
    static const struct
    {
        const char *key;
        int textId;
    } kSteps[] = {{"identity", 5220}, {"backup", 5221}, {"send", 5222}, {"read-back", 5223}, {"repair", 5224},
                  {"sheet", 5225}};
    for (const auto &s : kSteps) {
        if (step == QLatin1String(s.key))
            return language.GetResText(s.textId);
    }
    return step;
}

QString PortStateText(PortState state, const Language &language)
{
    return language.GetResText(stateTextId(state));
}

QString PortEventText(const PortEvent &event, const Language &language)
{
    QString line = PortStateText(event.state, language);
    // Comes before the record branch because such an event may carry a record, and a passed one
    // would otherwise read as a success.
    if (event.state == PortState::NotRecorded) {
        if (event.record && !event.record->unitSerial.isEmpty())
            line += QLatin1Char(' ') + event.record->unitSerial;
        return event.text.isEmpty() ? line : line + QStringLiteral(": ") + event.text;
    }
    if (event.record) {
        const ResultRecord &record = *event.record;
        if (!record.unitSerial.isEmpty())
            line += QLatin1Char(' ') + record.unitSerial;
        if (record.result == UnitResult::Pass) {
            // 12345 ms becomes "12.3" in English and "12,3" in German.
            line += QLatin1Char(' ')
                    + language.GetResText(5213).arg(QLocale(language.offset() == Language::kGerman ? QLocale::German : QLocale::English)
                                                            .toString(record.durationMs / 1000.0, 'f', 1));
        } else {
            // Reached by failed and aborted units alike, as only a pass is told apart.
            const QString reason = event.text.isEmpty() ? record.errorText : event.text;
            // Both values go into one arg() call, so a "%1" inside the step or reason is not taken
            // for a placeholder.
            line += QLatin1Char(' ') + language.GetResText(5214).arg(UnitStepText(record.failedStep, language), reason);
            // Some rows of the new profile, the rest of the old one: what restores it is said with it.
            if (record.mixedProfile) {
                line += QStringLiteral("; ")
                        + (record.backupPath.isEmpty() ? language.GetResText(5160)
                                                       : language.GetResText(5159).arg(QDir::toNativeSeparators(record.backupPath)));
            }
        }
        return line;
    }
    // 0 is shown as "0 %"; -1 means no job is running and adds nothing.
    if (event.percent >= 0)
        line += QStringLiteral(" %1 %").arg(event.percent);
    if (!event.text.isEmpty())
        line += QStringLiteral(": ") + event.text;
    return line;
}

} // namespace kw
