#include "whole_file_write.h"

#include <QSaveFile>

#include <cerrno>

namespace kw {

QString WriteWholeFile(const QString &path, const QByteArray &data)
{
    // Unbuffered, so that write() reports what reached the file: QSaveFile commits a write that
    // stopped part-way unless the count is checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    errno = 0;
    const qint64 written = file.write(data);
    if (written != data.size()) {
        const int osError = errno;
        QString reason = file.errorString();
        if (osError != 0)
            reason = qt_error_string(osError);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace kw
