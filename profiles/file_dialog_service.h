#pragma once

#include <QList>
#include <QString>

namespace kw {

enum class FileDialogMode { Load = 0, Save = -1 };

/// One filter of the file dialog: "Profiles (*.pfl)" with the pattern "*.pfl".
struct FileDialogFilter
{
    QString description;
    QString pattern;
};

struct FileDialogRequest
{
    FileDialogMode mode = FileDialogMode::Load;
    QString title;
    QList<FileDialogFilter> filters;
    int selectedFilter = 0;
    QString defaultSuffix;   ///< appended to a name typed without extension, without the dot
    bool mustExist = false;  ///< the chosen file must exist (load)
    bool confirmOverwrite = false; ///< ask before an existing file is replaced (save)
    QString initialFolder;
    QString fileName;        ///< preset file name, the one chosen last
};

struct FileDialogResult
{
    QString path;  ///< full path; empty on error
    int error = 0; ///< 0, or an error number (32755 when the user cancelled)
};

/// The common open/save dialog (a platform service).
class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    virtual FileDialogResult run(const FileDialogRequest &request) = 0;
};

/// Splits a "description|pattern|description|pattern|" list into filters.
QList<FileDialogFilter> ParseFileFilters(const QString &list);

} // namespace kw
