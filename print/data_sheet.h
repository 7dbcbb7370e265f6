#pragma once

#include <QLocale>
#include <QString>

namespace kw {

class Capsule;
class PagePrinter;

/// Prints the individual data sheet of the charger and profile in capsule: identity and
/// ratings, program settings, temperature handling, shutdown limits, the charging sections (Auto mode
/// only) and comment as notes. The sheet is English whatever the window's language; numbers take the
/// decimal separator of locale. fileName is the profile's file name, printed as SheetFileNameText gives
/// it. Ends the document in every case; false when the printer reports the job failed.
bool PrintDataSheet(PagePrinter &printer, const Capsule &capsule, const QString &comment,
                             const QString &fileName, const QLocale &locale);

/// The profile's file name as the sheet prints it: "<none>" for an empty one.
QString SheetFileNameText(const QString &fileName);

/// One sheet row one line below the current y: three columns at 800, 4900, 9150 twips when c4 is
/// empty, otherwise five at 800, 2500, 6500, 9900, 10700. Every text is printed, empty ones too.
void PrintSheetRow(PagePrinter &printer, const QString &c1, const QString &c2, const QString &c3,
                   const QString &c4, const QString &c5);

/// text as rows of two columns (800 and 4900 twips): CR LF ends a row, a TAB moves the rest of a line
/// to the second column, a full row (81 characters on the first, 75 on the others) goes on in the
/// next, with a hyphen when the break falls inside a word. Starts a new page below 1200 twips of room.
void PrintNotesText(PagePrinter &printer, const QString &text);

/// A number as the sheet writes it: 15 significant digits, no exponent, no grouping, trailing zeros
/// dropped, the decimal separator of locale.
QString SheetNumberText(double value, const QLocale &locale);
/// The same for a value taken to single precision first, with 7 significant digits.
QString SheetSingleText(double value, const QLocale &locale);

} // namespace kw
