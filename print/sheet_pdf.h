#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace kw {

class Capsule;

/// What a data sheet is printed from.
struct SheetContent
{
    const Capsule &capsule; ///< the profile, and the charger's identity rows
    QString comment;        ///< printed as the notes
    QString fileName;       ///< the profile's file name, printed as "File Name"
    QLocale locale;         ///< decimal separator of the numbers
};

/// Writes the sheet as a PDF file at path (A4, a quarter inch of margin), through a temporary file:
/// the file appears whole or not at all, and a file already there stays as it was on failure. With
/// layoutJson, also every printed text as JSON (positions in twips, the line heights the PDF's fonts
/// report). Returns an empty text, or why the file was not written.
QString WriteSheetPdf(const SheetContent &sheet, const QString &path, QByteArray *layoutJson = nullptr);

/// The file name a sheet is offered under: "ZLT513-4711.pdf" from the charger's type and serial number.
QString SheetPdfFileName(const Capsule &capsule);

} // namespace kw
