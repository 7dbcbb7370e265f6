#pragma once

#include "profile_comparison.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace kw {

class Language;

/// The differences between two profiles (the editor's and a file's or the charger's) in a table: section,
/// property as the window names it, unit, value A, value B. Only the differences, or every row; Copy
/// puts the rows shown on the clipboard as text. "No differences" is said plainly; comments that differ
/// are noted below it.
class ComparisonDialog : public QDialog
{
    Q_OBJECT

public:
    ComparisonDialog(const ProfileComparison &comparison, const QString &labelA, const QString &labelB,
                     const Language &lang, QWidget *parent = nullptr);

    /// The rows shown, as tab-separated text with a head line.
    QString shownText() const;

private:
    void fill(bool all);

    ProfileComparison m_comparison;
    const Language &m_lang;
    QLabel *m_summary = nullptr;
    QCheckBox *m_all = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace kw
