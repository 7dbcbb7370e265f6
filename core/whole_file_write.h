#pragma once

#include <QByteArray>
#include <QString>

namespace kw {

/// Writes data as the whole content of path, or leaves path as it was. The data are made in memory
/// first, so that a file that cannot be written whole (a full disk, a file-size limit, a folder that
/// is gone) never replaces an earlier one. Returns the system's reason on failure, empty on success.
QString WriteWholeFile(const QString &path, const QByteArray &data);

} // namespace kw
