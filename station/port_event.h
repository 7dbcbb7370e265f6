#pragma once

#include "result_record.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace kw {

class Language;

/// Where a port of the station is in its cycle.
enum class PortState {
    Waiting,         ///< no charger answers: a quiet login about once a second
    PortUnavailable, ///< the port cannot be opened or locked (text says why); tried again
    Connecting,      ///< a charger answered: its identity is read
    BackingUp,
    Sending,
    ReadingBack,
    Repairing,
    WritingSheet,
    Passed,          ///< the unit is programmed and proven; record holds it
    Failed,          ///< a step failed; record says which and why
    Aborted,         ///< the station was stopped during the unit's cycle
    Remove,          ///< the unit just done is still there: waiting until it is taken away
    /// A unit's record could not be kept (text says why; record, if any, is held in memory): the
    /// port takes no more units, and neither does any other port of the station.
    NotRecorded,
    Stopped,         ///< the port's worker has ended
};

/// What one port reports: its state, and for the end of a unit the record.
struct PortEvent
{
    QString port;         ///< as the station was given it
    PortState state = PortState::Waiting;
    int percent = -1;     ///< of the charger job, while one runs; -1 otherwise
    QString serial;       ///< of the unit on the port, once its identity came
    QString text;         ///< the reason of PortUnavailable, a note; with a record that failed, its reason in the port's language
    std::optional<ResultRecord> record; ///< with Passed, Failed and Aborted; with NotRecorded when a cycle ended

    /// The unit's cycle ended with its record kept.
    bool endsUnit() const { return record.has_value() && state != PortState::NotRecorded; }
};

/// "waiting", "port-unavailable", "sending", "pass", …: the state's name for a program (--json), never
/// translated.
QString PortStateKey(PortState state);

/// "waiting for a charger", "sending", "PASS", …: the state's name for a person, in language.
QString PortStateText(PortState state, const Language &language);

/// "send", "read-back", …, the step a record names, for a person in language; an unknown key as it is.
QString UnitStepText(const QString &step, const Language &language);

/// One line for a person: "waiting for a charger", "sending 42 %", "PASS 23456 in 12.3 s",
/// "FAIL 23456 at send: the line to the charger was lost", without the port. A unit's reason is the
/// event's text where it has one (the port's language), else the record's.
QString PortEventText(const PortEvent &event, const Language &language);

} // namespace kw

Q_DECLARE_METATYPE(kw::PortEvent)
