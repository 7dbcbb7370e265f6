#pragma once

#include <QString>

class QGridLayout;
class QLineEdit;
class QWidget;

namespace kw {

/// The help topic of a control, read by the help command.
void setHelpContext(QWidget *widget, int topic);
/// "name_index", as controls of a control array are named.
QString indexedName(const char *name, int index);
/// A read-only caption box for an editor row.
QLineEdit *makeCaptionBox(const QString &name, const QString &text, int helpTopic);
/// Lays out widget as an editor area: its caption label (objectName captionName) above a framed grid
/// of rows, which it returns.
QGridLayout *makeArea(QWidget *widget, const char *captionName, const QString &caption, int spacing);
/// Pixels for a length in twips at the widget's logical resolution.
int twipsToPixels(const QWidget *widget, int twips);

} // namespace kw
