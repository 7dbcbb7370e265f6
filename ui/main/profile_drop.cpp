#include "profile_drop.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace kw {

QString DroppedProfilePath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("pfl"), Qt::CaseInsensitive) != 0)
        return {};
    return path;
}

ProfileDrop::ProfileDrop(QWidget *window, std::function<void(const QString &)> open)
    : QObject(window), m_window(window), m_open(std::move(open))
{
    // Drags over the window's plain areas reach the window itself; those over a control that takes
    // drops of its own (a text box) are caught on their way to it, hence the filter on the application.
    m_window->setAcceptDrops(true);
    QCoreApplication::instance()->installEventFilter(this);
}

bool ProfileDrop::mayOpen() const
{
    // Nor while a box or dialog waits for an answer: the file would replace the profile under it.
    return m_idle && !QApplication::activeModalWidget();
}

bool ProfileDrop::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    if (!drop->mimeData() || !drop->mimeData()->hasUrls())
        return false;
    const QString path = DroppedProfilePath(drop->mimeData());
    // Never a move: the source would take the file away once the drop was accepted.
    Qt::DropAction action = Qt::IgnoreAction;
    if (drop->possibleActions().testFlag(Qt::CopyAction))
        action = Qt::CopyAction;
    else if (drop->possibleActions().testFlag(Qt::LinkAction))
        action = Qt::LinkAction;
    if (path.isEmpty() || !mayOpen() || action == Qt::IgnoreAction) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    drop->accept();
    if (type == QEvent::Drop) {
        // After the drop has ended: the save prompt and Load's messages are modal, and the source of
        // the drag (a file manager) waits until the drop returns.
        QTimer::singleShot(0, this, [this, path] {
            if (mayOpen())
                m_open(path);
        });
    }
    return true;
}

} // namespace kw
