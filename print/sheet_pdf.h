#pragma once

#include "string_table.h"
#include "whole_file_write.h"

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

/// String-table id of "the PDF could not be drawn".
inline constexpr int kTextSheetNotDrawn = 4818;

/// The sheet as a PDF (A4, a quarter inch of margin), drawn in memory; empty when it could not be drawn.
/// With layoutJson, also every printed text as JSON (positions in twips, the line heights the PDF's
/// fonts report).
QByteArray SheetPdfBytes(const SheetContent &sheet, QByteArray *layoutJson = nullptr);

/// Writes the sheet as a PDF file at path with WriteWholeFile: the file appears whole or not at all,
/// only a regular file is replaced, never one of others, and a file already there stays as it was on
/// failure. Returns an empty text, or why the file was not written in the language of languageOffset.
QString WriteSheetPdf(const SheetContent &sheet, const QString &path, QByteArray *layoutJson = nullptr,
                      const FilesInUse &others = {}, int languageOffset = Language::kEnglish);

/// The file name a sheet is offered under: "ZLT513-4711.pdf", from the charger's whole identity
/// (ChargerFileName).
QString SheetPdfFileName(const Capsule &capsule);

} // namespace kw
