#pragma once

#include "capsule.h"
#include "open_profile.h"

#include <QObject>
#include <QUndoStack>

namespace kw {

/// The open profile as one undo step leaves it: every row's value and scale, and the comment.
struct ProfileState
{
    Capsule capsule;
    QString comment;
};

/// The id of the first row whose value or scale differs between a and b; -1 when none does.
int FirstChangedProperty(const Capsule &a, const Capsule &b);

/// The undo history of the open profile. Every edit runs through record(), which keeps the profile as
/// it was before and after as one step; undo and redo put one of those states back. The history also
/// owns the profile's modified mark from then on: a state that was saved is unmodified again.
class ProfileHistory : public QObject
{
    Q_OBJECT

public:
    ProfileHistory(Capsule &capsule, OpenProfile &profile, QObject *parent = nullptr);

    /// Runs edit as one step named caption. Edits recorded inside it belong to the same step; an edit
    /// that changes nothing leaves no step and no modified mark behind.
    void record(const QString &caption, const std::function<void()> &edit);
    /// record() as a ProfileEditRecorder for the editors and dialogs.
    ProfileEditRecorder recorder();

    /// A whole profile took the place of the open one (New, Load, Receive): a fresh history, whose
    /// start counts as saved unless the profile is marked modified.
    void restart();
    /// The open profile was saved as it stands.
    void markSaved();

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    QString undoText() const { return m_stack.undoText(); }
    QString redoText() const { return m_stack.redoText(); }
    void undo();
    void redo();

    const QUndoStack &stack() const { return m_stack; }

signals:
    /// Undo or redo put another state into the profile; id is the first property that changed (-1 for
    /// none: the comment only), for the view to show.
    void restored(int id);
    /// The profile's modified mark, after every change of the history.
    void modifiedChanged(bool modified);
    /// What undo and redo would do now (canUndo, the texts) may have changed.
    void changed();

private:
    friend class ProfileStep;
    ProfileState current() const;
    /// Puts state into the profile (undo or redo of a step).
    void apply(const ProfileState &state);
    /// After undo or redo: the modified mark follows the saved state.
    void settle(int changedId);
    void notify();

    Capsule &m_capsule;
    OpenProfile &m_profile;
    QUndoStack m_stack;
    int m_depth = 0;       ///< record() calls running
    bool m_applying = false; ///< undo or redo is putting a state back
};

} // namespace kw
