#include "profile_history.h"

#include "value_helpers.h"

#include <QUndoCommand>

namespace kw {

namespace {

constexpr int kUndoLimit = 500; ///< steps kept; each holds the profile twice, a few kB

} // namespace

int FirstChangedProperty(const Capsule &a, const Capsule &b)
{
    for (int i = 0; i < Capsule::kRowCount; ++i) {
        const PropertyRecord &x = a.row(i);
        const PropertyRecord &y = b.row(i);
        if (x.value != y.value || x.scale != y.scale)
            return MakeParID(x.hi, x.lo);
    }
    return -1;
}

/// One edit: the profile before and after it.
class ProfileStep : public QUndoCommand
{
public:
    ProfileStep(ProfileHistory &history, const QString &caption, ProfileState before, ProfileState after)
        : QUndoCommand(caption), m_history(history), m_before(std::move(before)), m_after(std::move(after)),
          m_changedId(FirstChangedProperty(m_before.capsule, m_after.capsule))
    {
    }

    int changedId() const { return m_changedId; }
    void undo() override { m_history.apply(m_before); }
    void redo() override
    {
        // Pushing the step runs redo once: the edit has happened already.
        if (m_pushed)
            m_history.apply(m_after);
        m_pushed = true;
    }

private:
    ProfileHistory &m_history;
    ProfileState m_before;
    ProfileState m_after;
    int m_changedId;
    bool m_pushed = false;
};

ProfileHistory::ProfileHistory(Capsule &capsule, OpenProfile &profile, QObject *parent)
    : QObject(parent), m_capsule(capsule), m_profile(profile)
{
    m_stack.setUndoLimit(kUndoLimit);
}

ProfileState ProfileHistory::current() const
{
    return ProfileState{m_capsule, m_profile.comment};
}

void ProfileHistory::record(const QString &caption, const std::function<void()> &edit)
{
    // Inside another edit the outer one takes it up; while a state is put back, the view's refresh
    // may store what it shows, which is no edit of the user's.
    if (m_depth > 0 || m_applying) {
        edit();
        return;
    }
    ProfileState before = current();
    const bool wasModified = m_profile.modified;
    ++m_depth;
    edit();
    --m_depth;
    ProfileState after = current();
    if (FirstChangedProperty(before.capsule, after.capsule) < 0 && before.comment == after.comment) {
        m_profile.modified = wasModified;
    } else {
        m_stack.push(new ProfileStep(*this, caption, std::move(before), std::move(after)));
        m_profile.modified = true;
    }
    notify();
}

ProfileEditRecorder ProfileHistory::recorder()
{
    return [this](const QString &caption, const std::function<void()> &edit) { record(caption, edit); };
}

void ProfileHistory::restart()
{
    m_stack.clear();
    if (m_profile.modified)
        m_stack.resetClean(); // a received profile was never saved: no state of it is
    notify();
}

void ProfileHistory::markSaved()
{
    m_profile.modified = false;
    m_stack.setClean();
    notify();
}

void ProfileHistory::undo()
{
    if (!m_stack.canUndo())
        return;
    const auto *step = static_cast<const ProfileStep *>(m_stack.command(m_stack.index() - 1));
    const int id = step->changedId();
    m_stack.undo();
    settle(id);
}

void ProfileHistory::redo()
{
    if (!m_stack.canRedo())
        return;
    const auto *step = static_cast<const ProfileStep *>(m_stack.command(m_stack.index()));
    const int id = step->changedId();
    m_stack.redo();
    settle(id);
}

void ProfileHistory::apply(const ProfileState &state)
{
    m_capsule = state.capsule;
    m_profile.comment = state.comment;
}

void ProfileHistory::settle(int changedId)
{
    m_applying = true;
    emit restored(changedId);
    m_applying = false;
    m_profile.modified = !m_stack.isClean();
    notify();
}

void ProfileHistory::notify()
{
    emit modifiedChanged(m_profile.modified);
    emit changed();
}

} // namespace kw
