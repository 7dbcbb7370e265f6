#pragma once

#include <QObject>

class QLabel;
class QMainWindow;

namespace kw {

class Language;
class ProfileView;

/// Puts what the window's numeric fields say into its status line: the range of the field that has the
/// focus in a label at the right end (objectName "fieldRange"), and a note on a typed value that was
/// set to a limit as one of the view's fading notes. It gives every field its texts in the window's
/// language.
class FieldStatusNotes : public QObject
{
    Q_OBJECT

public:
    /// window: holds the fields and the status line; notes: where the notes go (the window's status note).
    FieldStatusNotes(const Language &lang, QMainWindow *window, ProfileView &notes);

    /// The label that shows the focused field's range; empty while no field has the focus.
    QLabel *rangeLabel() const { return m_range; }

private:
    QLabel *m_range;
};

} // namespace kw
