#include "field_status_notes.h"

#include "num_edit.h"
#include "profile_commands.h"
#include "string_table.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace kw {

namespace {

constexpr int kOutOfRangeText = 4040; ///< tooltip of a value outside the range
constexpr int kRangeText = 4750;      ///< "Range %1 … %2"
constexpr int kAboveText = 4751;      ///< "%1 is above the highest value %2; %3 is set"
constexpr int kBelowText = 4752;      ///< "%1 is below the lowest value %2; %3 is set"

} // namespace

FieldStatusNotes::FieldStatusNotes(const Language &lang, QMainWindow *window, ProfileView &notes)
    : QObject(window), m_range(new QLabel)
{
    // A permanent widget: a note does not hide the range, nor the range a note.
    m_range->setObjectName(QStringLiteral("fieldRange"));
    window->statusBar()->addPermanentWidget(m_range);
    for (NumEdit *edit : window->findChildren<NumEdit *>()) {
        edit->setOutOfRangeHint(lang.GetResText(kOutOfRangeText));
        edit->setRangeHint(lang.GetResText(kRangeText));
        edit->setClampNotes(lang.GetResText(kAboveText), lang.GetResText(kBelowText));
        connect(edit, &NumEdit::rangeHintShown, m_range, &QLabel::setText);
        connect(edit, &NumEdit::rangeHintHidden, m_range, &QLabel::clear);
        connect(edit, &NumEdit::valueClamped, this, [&notes](const QString &note) { notes.showStatusNote(note); });
    }
}

} // namespace kw
