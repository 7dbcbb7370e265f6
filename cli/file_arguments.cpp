/*
 * Checks whether a file could be saved at a path and returns the first obstacle as text, or an
 * empty string when there is none; the path itself is tested before its folder.
 */
#include "file_arguments.h"

#include "string_table.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kw {

QString OutputFileProblem(const QString &path, const FilesInUse &others)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("'%1' is a folder").arg(path);
    if (const FileWriteResult refused = CheckWriteTarget(path, others); !refused.ok())
        return QStringLiteral("'%1': %2").arg(path, FileWriteProblemText(refused, Language::kEnglish));
    const QString folder = info.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return QStringLiteral("folder '%1' not found").arg(folder);
    if (!folderInfo.isDir())
        return QStringLiteral("'%1' is not a folder").arg(folder);
    // The X's become random characters, so no existing file is touched; the probe's destructor
    // removes the file on return.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kennwerk-write-test-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("cannot write in folder '%1': %2").arg(folder, probe.errorString());
    return {};
}

} // namespace kw
