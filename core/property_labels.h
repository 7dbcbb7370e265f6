#pragma once

#include <QString>

namespace kw {

class Capsule;
class Language;

/// A capsule row named as the window shows it: the editor's caption, and for section rows
/// "Section 2: Maximum charging current [A]". Rows without an editor get a descriptive name; an
/// unknown id gives its key name.
QString PropertyCaption(const Language &lang, int id, const QString &keyName = {});

/// PropertyCaption without the unit at its end: "Section 2: Maximum charging current".
QString PropertyName(const Language &lang, int id);

/// The unit of a row's shown value. A condition threshold takes the unit of the condition type that
/// capsule holds in the row before it, as its scale does.
QString PropertyUnit(const Capsule &capsule, int id);


/// True for the threshold rows of the conditions (Wert_Vorwaerts_Bedingung_1..5 of every section).
bool IsConditionValueRow(int id);

} // namespace kw
