#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kw {

/// The files a command reads and the other files it writes: a file it writes is none of them.
struct FilesInUse
{
    QStringList read;    ///< the command's inputs (a profile, the login word file, the serial device)
    QStringList written; ///< the command's other outputs
};

enum class FileWriteProblem {
    None,
    NoName,         ///< the path is empty
    IsFolder,       ///< a folder stands at the path
    NotRegularFile, ///< a device node, a fifo or a socket stands at the path (also behind a link)
    SameAsInput,    ///< the path is one of the files read (sameAs)
    SameAsOutput,   ///< the path is one of the other files written (sameAs)
    NotCreated,     ///< the new file could not be made beside the target
    NotWritten,     ///< a write stopped short: a full disk, a file-size limit
    NotCommitted,   ///< the finished file could not take the target's place
};

/// What WriteWholeFile did. On any problem the target is as it was, byte for byte, with its owner and mode.
struct FileWriteResult
{
    FileWriteProblem problem = FileWriteProblem::None;
    int osError = 0;  ///< errno right after a failed create, write or commit; 0 when unknown
    QString qtReason; ///< Qt's (English) text for a failed create, write or commit
    QString sameAs;   ///< SameAsInput, SameAsOutput: the file named that the target is
    bool ok() const { return problem == FileWriteProblem::None; }
};

/// Whether a and b name the same file: the same device and inode when both exist (whatever links and
/// names lead there), else the same place once links and the folder's path are resolved (two names of
/// one file that is still to be made).
bool IsSameFile(const QString &a, const QString &b);

/// Makes folder and the folders above it that are missing. False, with the system's error number for
/// the first that could not be made in *osError (SystemErrorText words it), when folder is no folder
/// afterwards.
bool MakeFolderPath(const QString &folder, int *osError);

/// The refusal WriteWholeFile would give before it makes anything: no name, a folder, anything but a
/// regular file (a link is followed), or one of others. None when path may be written.
FileWriteResult CheckWriteTarget(const QString &path, const FilesInUse &others = {});

/// Writes data as the whole content of path, or leaves path as it was. Only a regular file is replaced
/// (or a new one made); never one of others. The data go to a new file beside the target, renamed over
/// it once all of it is written, so a full disk or a file-size limit never leaves a file cut short.
/// The new file takes over the owner, group and mode of the one it replaces (a link to it stays).
FileWriteResult WriteWholeFile(const QString &path, const QByteArray &data, const FilesInUse &others = {});

/// One file of WriteWholeFiles.
struct FileToWrite
{
    QString path;
    QByteArray data;
};

/// What WriteWholeFiles did: on a problem, which file it was about (an index into files).
struct FilesWriteResult
{
    FileWriteResult result;
    qsizetype failedFile = -1;
    bool ok() const { return result.ok(); }
};

/// Writes several files as WriteWholeFile does, all or none: every file is checked (against others and
/// against each other) and written in full beside its target before the first takes its target's place.
/// Only a failure to rename, after all were written, can leave the files before it in place.
FilesWriteResult WriteWholeFiles(const QList<FileToWrite> &files, const FilesInUse &others = {});

/// Why a write did not happen, in a few words for a message's detail or the terminal, in the language
/// of languageOffset (Language::kGerman, kEnglish): the system's reason, or the refusal.
QString FileWriteProblemText(const FileWriteResult &result, int languageOffset);

} // namespace kw
