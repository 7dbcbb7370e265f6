#include "qt_file_dialog.h"

#include "messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace kw {

namespace {

/// The patterns of a filter as QFileDialog reads them: separated by blanks, and "*.*" as "*", because on
/// Linux "*.*" would hide every file without a dot in its name, which "all files" must not do.
QString qtPatterns(const QString &pattern)
{
    QStringList patterns = pattern.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    for (QString &p : patterns) {
        if (p == QStringLiteral("*.*"))
            p = QStringLiteral("*");
    }
    return patterns.join(QLatin1Char(' '));
}

/// "Description (patterns)". QFileDialog takes the patterns from the last parentheses, so a pattern
/// that the description already shows in parentheses ("All files (*.*)") is replaced, not repeated.
QString nameFilter(const FileDialogFilter &filter)
{
    static const QRegularExpression shownPattern(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString description = filter.description;
    description.remove(shownPattern);
    if (description.isEmpty())
        description = filter.pattern;
    return description + QStringLiteral(" (") + qtPatterns(filter.pattern) + QLatin1Char(')');
}

/// The open dialog takes a typed name without extension as it stands when such a file exists and only
/// otherwise adds the default extension. QFileDialog adds it even to the name of an existing file, so a
/// file without extension, which "All files" does show, could not be opened.
class OpenSuffixDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    void setOpenSuffix(const QString &suffix) { m_openSuffix = suffix; }

protected:
    void accept() override
    {
        if (acceptMode() == AcceptOpen && !m_openSuffix.isEmpty()) {
            setDefaultSuffix(QString());
            const QStringList typed = selectedFiles();
            const bool existsAsTyped = !typed.isEmpty() && QFileInfo::exists(typed.first());
            setDefaultSuffix(existsAsTyped ? QString() : m_openSuffix);
        }
        QFileDialog::accept();
    }

private:
    QString m_openSuffix;
};

} // namespace

FileDialogResult QtFileDialog::run(const FileDialogRequest &request)
{
    OpenSuffixDialog dialog(m_parent, request.title);
    dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);

    QStringList filters;
    for (const FileDialogFilter &filter : request.filters)
        filters.append(nameFilter(filter));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
            dialog.selectNameFilter(filters.at(request.selectedFilter));
    }
    // Appended to a name typed without extension, whichever filter is selected.
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOpenSuffix(request.defaultSuffix);

    if (!request.initialFolder.isEmpty())
        dialog.setDirectory(request.initialFolder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    if (dialog.exec() != QDialog::Accepted)
        return {QString(), kMsgDialogCancelled};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {QString(), kMsgDialogCancelled};
    return {chosen.first(), 0};
}

} // namespace kw
