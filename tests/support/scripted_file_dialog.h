#pragma once

#include "file_dialog_service.h"
#include "messages.h"

#include <QList>
#include <QString>

namespace kw::test {

/// A file dialog that records every request and answers from a script
/// (cancelled once the script is used up, as a user who closes every dialog).
class ScriptedFileDialog : public FileDialogService
{
public:
    QList<FileDialogResult> results;
    QList<FileDialogRequest> requests;

    FileDialogResult run(const FileDialogRequest &request) override
    {
        requests.append(request);
        return results.isEmpty() ? cancelled() : results.takeFirst();
    }

    static FileDialogResult chosen(const QString &path) { return {path, 0}; }
    static FileDialogResult cancelled() { return {QString(), kMsgDialogCancelled}; }
    static FileDialogResult failed(int error) { return {QString(), error}; }
};

} // namespace kw::test
