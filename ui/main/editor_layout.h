#pragma once

#include <QString>

class QAction;
class QGridLayout;
class QKeySequence;
class QObject;
class QLineEdit;
class QWidget;

namespace kw {

class Language;

/// A menu item named name (its objectName), with text textId of the string table and a shortcut.
QAction *makeMenuAction(QObject *parent, const Language &lang, const char *name, int textId, const QKeySequence &key);

/// The help topic of a control, read by the help command.
void setHelpContext(QWidget *widget, int topic);
/// The help topic a control carries; 0 for none.
int helpContext(const QWidget *widget);
/// The help topic F1 opens for a control: its own, else that of the nearest widget around it that
/// carries one (the field a spin box's inner line edit belongs to); 0 for none.
int helpTopicOf(const QWidget *widget);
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
