#pragma once

#include "profile_check.h"

#include <QDialog>

#include <functional>

class QEventLoop;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kw {

class Language;

/// The findings of the profile check: rule, severity, section and what contradicts what. A double
/// click on one asks the window to show its section and field; the list stays open. As the check list
/// it blocks nothing, and Check again lists the findings afresh after a correction. Before a send it
/// asks "Send anyway" or "Cancel" (see askToSend).
class FindingsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Check, BeforeSend };
    /// The answer before a send. ShowField: a double click on a finding; nothing is sent.
    enum class SendAnswer { Send, Cancel, ShowField };

    FindingsDialog(const QList<ProfileFinding> &findings, Purpose purpose, const Language &lang, QWidget *parent = nullptr);

    /// How Check again finds the findings afresh; without it the check list has no such button.
    void setRecheck(std::function<QList<ProfileFinding>()> recheck);
    /// Lists findings in place of those shown.
    void showFindings(const QList<ProfileFinding> &findings);
    /// Check again: the findings afresh, when a recheck is set.
    void checkAgain();

    /// Before a send: shows the list application-modal and waits. Send anyway sends; Cancel, Escape
    /// and the close box do not. A double click on a finding does not send either, but leaves the list
    /// open as the check list, no longer blocking the window, so that the field can be corrected while
    /// the findings stay in sight; the list then deletes itself when it is closed. The send itself
    /// never waits under an editable window: the profile checked is the profile sent.
    SendAnswer askToSend();

signals:
    /// The user double-clicked a finding: show the property id (the first the finding concerns).
    void propertyRequested(int id);

private:
    void showButtonsOf(Purpose purpose);
    /// Before a send, after a double click: the question ends without sending and the list stays
    /// open as the check list.
    void letGoOfTheSend();

    Purpose m_purpose;
    const Language &m_lang;
    std::function<QList<ProfileFinding>()> m_recheck;
    QLabel *m_intro = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_checkAgain = nullptr;
    QPushButton *m_close = nullptr;
    QEventLoop *m_waiting = nullptr; ///< askToSend's wait while it runs
    bool m_letGo = false;            ///< a double click ended the question before a send
};

} // namespace kw
