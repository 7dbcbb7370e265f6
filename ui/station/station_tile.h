#pragma once

#include "port_event.h"
#include "station.h"

#include <QFrame>

#include <optional>

class QLabel;

namespace kw {

class Language;

/// How a tile looks in a state: never by colour alone, the state's word and a symbol say it too.
enum class TileLook {
    Idle,    ///< waiting, stopped, remove the unit (without a result to show)
    Busy,    ///< a unit in its cycle
    Warning, ///< the port cannot be used, or the unit was aborted
    Pass,
    Fail,
};

TileLook TileLookOf(PortState state);

/// One port of the station as the operator sees it from a few metres: its label, its state in a large
/// word with a symbol and a colour, for a PASS the serial and the time it took, for a FAIL the step and
/// the reason in one line, and the port's counts. While the unit just done waits to be taken away, its
/// result stays.
class StationTile : public QFrame
{
    Q_OBJECT

public:
    StationTile(const QString &device, const QString &label, const Language &lang, QWidget *parent = nullptr);

    void apply(const PortEvent &event);
    void setTotals(const StationTotals &totals);

    const QString &device() const { return m_device; }
    PortState state() const { return m_state; }
    TileLook look() const { return m_look; }
    /// The big word (with the percentage while sending), the line below it, and the line of the unit before.
    QString stateText() const;
    QString detailText() const;
    QString lastText() const;

private:
    void show(TileLook look, const QString &stateWord, const QString &detail);

    QString m_device;
    const Language &m_lang;
    PortState m_state = PortState::Stopped;
    TileLook m_look = TileLook::Idle;
    std::optional<PortEvent> m_result; ///< the last unit's end, while it is on the port
    QLabel *m_label;
    QLabel *m_symbol;
    QLabel *m_stateWord;
    QLabel *m_detail;
    QLabel *m_last;
    QLabel *m_counts;
};

/// "PASS 23456 in 12.3 s" without the state word: the serial (when the charger sent it) and, for a pass,
/// the time it took, else the step and the reason, on one line.
QString UnitOutcomeText(const ResultRecord &record, const Language &language);

} // namespace kw
