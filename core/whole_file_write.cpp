#include "whole_file_write.h"

#include "runtime_errors.h"
#include "string_table.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kw {

namespace {

constexpr int kTextNotRegularFile = 4812;
constexpr int kTextIsFolder = 4813;
constexpr int kTextSameAsInput = 4814;
constexpr int kTextSameAsOutput = 4815;
constexpr int kTextNoName = 4816;

/// Where a file written at path lands: links followed as QSaveFile follows them (also to a target that
/// does not exist yet), the folder's path made canonical where the folder exists.
QString placeOf(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    const QString folder = info.dir().canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

#ifdef Q_OS_UNIX
/// The status of the file at path, behind any link; none when there is no file.
std::optional<struct stat> statusOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

/// Gives the new file the owner, group and mode of the file it replaces. A user who may not give a
/// file away still keeps the group where that is one of theirs.
void takeOverStatus(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    (void)::fchmod(fd, old.st_mode & 07777);
}
#endif

FileWriteResult failed(FileWriteProblem problem, int osError, const QFileDevice &file)
{
    return {problem, osError, file.errorString(), {}};
}

/// Writes file.data into file, a QSaveFile of file.path not yet open, and gives it the owner, group and
/// mode of the file it is to replace. On a problem the file is cancelled.
FileWriteResult writeBeside(QSaveFile &file, const FileToWrite &target)
{
#ifdef Q_OS_UNIX
    const std::optional<struct stat> old = statusOf(target.path);
#endif
    // Unbuffered, so that write() reports what reached the file: QSaveFile commits a write that
    // stopped part-way unless the count is checked.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(FileWriteProblem::NotCreated, errno, file);
    errno = 0;
    if (file.write(target.data) != target.data.size()) {
        // A short write sets no error of Qt's own; the system's reason is the useful one.
        FileWriteResult result = failed(FileWriteProblem::NotWritten, errno, file);
        file.cancelWriting();
        return result;
    }
#ifdef Q_OS_UNIX
    if (old)
        takeOverStatus(file.handle(), *old);
#endif
    return {};
}

/// The first of files that may not take its target's place, with the reason; ok when every one may.
/// Each file is checked against others and against the other files.
FilesWriteResult firstRefusedTarget(const QList<FileToWrite> &files, const FilesInUse &others)
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        FilesInUse besides = others;
        for (qsizetype j = 0; j < files.size(); ++j) {
            if (j != i)
                besides.written << files[j].path;
        }
        if (FileWriteResult refused = CheckWriteTarget(files[i].path, besides); !refused.ok())
            return {refused, i};
    }
    return {};
}

/// Several files are one output: a file already in place is kept aside (a second name for it) until
/// every file is in place, and put back, or a new one taken away, when a later one fails.
class FilesKeptAside
{
public:
    explicit FilesKeptAside(const QList<FileToWrite> &files)
        : m_files(files), m_kept(size_t(files.size())), m_existed(size_t(files.size()), false)
    {
        if (files.size() <= 1)
            return;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString place = placeOf(files[i].path);
            m_existed[size_t(i)] = QFileInfo(place).isFile();
#ifdef Q_OS_UNIX
            if (m_existed[size_t(i)]) {
                const QString aside = place + QStringLiteral(".kennwerk-kept-") + QString::number(::getpid());
                if (::link(QFile::encodeName(place).constData(), QFile::encodeName(aside).constData()) == 0)
                    m_kept[size_t(i)] = aside;
            }
#endif
        }
    }

    /// Puts the files before failedFile (an index into files) back as they were: the one kept aside in
    /// its place again, a new one removed.
    void takeBack(qsizetype failedFile)
    {
        for (qsizetype j = 0; j < failedFile; ++j) {
            const QString place = placeOf(m_files[j].path);
#ifdef Q_OS_UNIX
            if (!m_kept[size_t(j)].isEmpty()
                && ::rename(QFile::encodeName(m_kept[size_t(j)]).constData(), QFile::encodeName(place).constData()) == 0)
                m_kept[size_t(j)].clear();
#endif
            if (!m_existed[size_t(j)])
                QFile::remove(place);
        }
    }

    /// Removes the second names that are left.
    void forget()
    {
        for (const QString &aside : m_kept) {
            if (!aside.isEmpty())
                QFile::remove(aside);
        }
    }

private:
    const QList<FileToWrite> &m_files;
    std::vector<QString> m_kept;
    std::vector<bool> m_existed;
};

} // namespace

bool MakeFolderPath(const QString &folder, int *osError)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (QFileInfo(path).isDir())
        return true;
    QStringList missing;
    for (QString at = path; !QFileInfo::exists(at) && !QFileInfo(at).isSymLink(); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &at : std::as_const(missing)) {
#ifdef Q_OS_UNIX
        // The system's own call: its errno is the reason, which Qt's later look-ups would overwrite.
        errno = 0;
        const bool made = ::mkdir(QFile::encodeName(at).constData(), 0777) == 0;
        const int error = errno;
#else
        const bool made = QDir().mkdir(at);
        const int error = 0;
#endif
        if (made || QFileInfo(at).isDir())
            continue;
        if (osError) {
            const QFileInfo above(QFileInfo(at).path());
            *osError = error != 0 ? error : above.exists() && !above.isDir() ? ENOTDIR : EACCES;
        }
        return false;
    }
    if (QFileInfo(path).isDir())
        return true;
    if (osError)
        *osError = QFileInfo::exists(path) ? ENOTDIR : ENOENT;
    return false;
}

bool IsSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    const std::optional<struct stat> first = statusOf(a);
    const std::optional<struct stat> second = statusOf(b);
    if (first && second)
        return first->st_dev == second->st_dev && first->st_ino == second->st_ino;
    if (first.has_value() != second.has_value())
        return false;
#else
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    if (first.exists() != second.exists())
        return false;
#endif
    return placeOf(a) == placeOf(b);
}

FileWriteResult CheckWriteTarget(const QString &path, const FilesInUse &others)
{
    if (path.isEmpty())
        return {FileWriteProblem::NoName, 0, {}, {}};
    // QFileInfo follows a link: a link to a fifo is a fifo here.
    const QFileInfo target(path);
#ifdef Q_OS_UNIX
    // A link that leads round in a circle would be replaced by a file of its own: refused with the reason.
    if (target.isSymLink() && !target.exists()) {
        struct stat info {};
        errno = 0;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ELOOP)
            return {FileWriteProblem::NotCreated, ELOOP, {}, {}};
    }
#endif
    if (target.isDir())
        return {FileWriteProblem::IsFolder, 0, {}, {}};
    if (target.exists() && !target.isFile())
        return {FileWriteProblem::NotRegularFile, 0, {}, {}};
    for (const QString &input : others.read) {
        if (IsSameFile(path, input))
            return {FileWriteProblem::SameAsInput, 0, {}, input};
    }
    for (const QString &output : others.written) {
        if (IsSameFile(path, output))
            return {FileWriteProblem::SameAsOutput, 0, {}, output};
    }
    return {};
}

FilesWriteResult WriteWholeFiles(const QList<FileToWrite> &files, const FilesInUse &others)
{
    if (FilesWriteResult refused = firstRefusedTarget(files, others); !refused.ok())
        return refused;
    // Each file is written whole beside its target before any target is touched; the unique_ptrs
    // cancel every file not committed when this returns early.
    std::vector<std::unique_ptr<QSaveFile>> made;
    for (qsizetype i = 0; i < files.size(); ++i) {
        made.push_back(std::make_unique<QSaveFile>(files[i].path));
        if (FileWriteResult result = writeBeside(*made.back(), files[i]); !result.ok())
            return {result, i};
    }
    FilesKeptAside kept(files);
    for (qsizetype i = 0; i < files.size(); ++i) {
        errno = 0;
        if (!made[size_t(i)]->commit()) {
            const FileWriteResult result = failed(FileWriteProblem::NotCommitted, errno, *made[size_t(i)]);
            kept.takeBack(i);
            kept.forget();
            return {result, i};
        }
    }
    kept.forget();
    return {};
}

FileWriteResult WriteWholeFile(const QString &path, const QByteArray &data, const FilesInUse &others)
{
    return WriteWholeFiles({{path, data}}, others).result;
}

QString FileWriteProblemText(const FileWriteResult &result, int languageOffset)
{
    const Language lang(languageOffset);
    switch (result.problem) {
    case FileWriteProblem::None:
        return {};
    case FileWriteProblem::NoName:
        return lang.GetResText(kTextNoName);
    case FileWriteProblem::IsFolder:
        return lang.GetResText(kTextIsFolder);
    case FileWriteProblem::NotRegularFile:
        return lang.GetResText(kTextNotRegularFile);
    case FileWriteProblem::SameAsInput:
        return lang.GetResText(kTextSameAsInput).arg(result.sameAs);
    case FileWriteProblem::SameAsOutput:
        return lang.GetResText(kTextSameAsOutput).arg(result.sameAs);
    case FileWriteProblem::NotCreated:
    case FileWriteProblem::NotWritten:
    case FileWriteProblem::NotCommitted:
        break;
    }
    return result.osError != 0 ? SystemErrorText(result.osError, languageOffset) : result.qtReason;
}

} // namespace kw
