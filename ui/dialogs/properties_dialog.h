#pragma once

#include "open_profile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kw {

class Language;
struct OpenProfile;

/// "DlgEigenschGeraetBatt": shows the profile's file name as the data sheet prints it, edits the
/// profile's comment and prints the data sheet of the connected charger and the profile (to a printer,
/// a preview or a PDF file). Modeless; OK stores a changed comment, Cancel, Escape and the close box
/// store nothing.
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
    /// Shows the profile's file name afresh (it changes when the profile is saved under another name).
    void showFileName();
    /// Shows the open profile's comment, where it is not the one the box was filled with, and its file name.
    void showProfile();

signals:
    void printRequested();
    void previewRequested();
    void pdfRequested();

private:
    /// The file name and comment rows above the comment box, which moves down and the dialog grows to
    /// make room for them.
    void addLabels(const Language &lang);
    /// Widens buttons whose text is longer than designed, and the dialog with them.
    void fitButtons();
    /// The line under the comment box that names comment lines a saved file would not give back as
    /// typed, and their marks in the box; empty when every line comes back.
    void addFindingsLine();
    void showCommentFindings();

    ProfileEditRecorder m_recordEdit;
    OpenProfile &m_profile;
    bool m_chargerConnected;
    QString m_commentStep; ///< "Comment", naming the undo step
    QString m_commentShown; ///< the profile's comment when the box was last filled from it
    QString m_noChargerTip; ///< why the print buttons are disabled without a charger
    QLineEdit *m_fileName = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    QLabel *m_findings = nullptr;
    int m_languageOffset;
    QPushButton *m_ok = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kw
