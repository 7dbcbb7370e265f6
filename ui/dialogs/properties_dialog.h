#pragma once

#include "open_profile.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kw {

class Language;
struct OpenProfile;

/// "DlgEigenschGeraetBatt": edits the profile's comment and prints the data sheet of the
/// connected charger and the profile (to a printer, a preview or a PDF file). Modeless; OK stores a
/// changed comment, Cancel, Escape and the close box store nothing.
class PropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    /// chargerConnected: whether a charger is connected now; the print buttons keep that state while
    /// the dialog is open.
    PropertiesDialog(OpenProfile &profile, const Language &lang, bool chargerConnected, QWidget *parent = nullptr);

    /// Where the user's changes go to be undone (the window's history).
    void setEditRecorder(ProfileEditRecorder recorder) { m_recordEdit = std::move(recorder); }

    /// Stores the comment as shown when it differs from the profile's, and marks the profile modified.
    void takeOverComment();
    /// While a sheet is printed, OK, Cancel and the print buttons are disabled.
    void setPrinting(bool printing);

signals:
    void printRequested();
    void previewRequested();
    void pdfRequested();

private:
    ProfileEditRecorder m_recordEdit;
    OpenProfile &m_profile;
    bool m_chargerConnected;
    QString m_commentStep; ///< "Comment", naming the undo step
    QPlainTextEdit *m_comment = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kw
