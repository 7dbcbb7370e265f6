#pragma once

#include "profile_check.h"

#include <QDialog>

class QTreeWidget;

namespace kw {

class Language;

/// The findings of the profile check: rule, severity, section and what contradicts what. A double
/// click on one asks the window to show its section and field. Before a send it asks "Send anyway"
/// or "Cancel" (accepted is send anyway).
class FindingsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Check, BeforeSend };

    FindingsDialog(const QList<ProfileFinding> &findings, Purpose purpose, const Language &lang, QWidget *parent = nullptr);

signals:
    /// The user double-clicked a finding: show the property id (the first the finding concerns).
    void propertyRequested(int id);

private:
    QTreeWidget *m_list = nullptr;
};

} // namespace kw
