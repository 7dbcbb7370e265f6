#pragma once

#include "open_profile.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kw {

class Capsule;
class Language;
struct OpenProfile;

/// "FrmOptions": the profile's options, changed at once (no confirm step). Today one option: whether
/// the charger raises the ventilation request on the Control Pilot line (row 39), which cannot be
/// changed in CAN mode. A modeless window; OK and the close box close it without undoing anything.
class OptionsWindow : public QDialog
{
    Q_OBJECT

public:
    OptionsWindow(Capsule &capsule, OpenProfile &profile, const Language &lang, QWidget *parent = nullptr);

    /// Where the user's changes go to be undone (the window's history).
    void setEditRecorder(ProfileEditRecorder recorder) { m_recordEdit = std::move(recorder); }

    /// Shows the option as the profile holds it, enabled unless the operation mode is CAN. Never marks
    /// the profile modified: only the user's own toggle does.
    void showProfile();

signals:
    /// The user changed an option (the profile is marked modified).
    void optionChanged();

private:
    ProfileEditRecorder m_recordEdit;
    Capsule &m_capsule;
    OpenProfile &m_profile;
    QGroupBox *m_frame = nullptr;
    QCheckBox *m_ventilation = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace kw
