#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMimeData;
class QWidget;

namespace kw {

/// The profile file that a drag carries: one local file ending in ".pfl" (any case); empty for
/// anything else (other files, several files, web addresses, no files at all).
QString DroppedProfilePath(const QMimeData *data);

/// Opens a profile file dropped anywhere on a window, its controls included. A drag that carries
/// files is refused at once unless it is one profile file, the window is idle and no dialog waits for
/// an answer; the controls never see a drag that carries files. Drags of plain text are left to the
/// controls.
class ProfileDrop : public QObject
{
    Q_OBJECT

public:
    /// open runs with the path of a dropped profile file.
    ProfileDrop(QWidget *window, std::function<void(const QString &path)> open);

    /// While the charger link is busy the profile must not change: every drop is refused.
    void setIdle(bool idle) { m_idle = idle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayOpen() const;

    QWidget *m_window;
    std::function<void(const QString &)> m_open;
    bool m_idle = true;
};

} // namespace kw
