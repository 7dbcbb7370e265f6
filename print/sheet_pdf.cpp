#include "sheet_pdf.h"

#include "identity_texts.h"
#include "painter_page_printer.h"
#include "recording_printer.h"
#include "sheet_layout_json.h"
#include "data_sheet.h"
#include "whole_file_write.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>

namespace kw {

namespace {

constexpr double kMarginInches = 0.25;

} // namespace

QByteArray SheetPdfBytes(const SheetContent &sheet, QByteArray *layoutJson)
{
    // Drawn into memory and written with one checked write: the PDF writer's own writes to a file are
    // not checked, so a sheet cut short by a full disk would replace an earlier whole one.
    QByteArray pdfData;
    QBuffer buffer(&pdfData);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    bool printed = false;
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("OMVIK ZLT5 Individual Specifications"));
        writer.setCreator(QStringLiteral("Kennwerk"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(kMarginInches, kMarginInches, kMarginInches, kMarginInches), QPageLayout::Inch);
        PainterPagePrinter pdf(writer);
        RecordingPrinter recording(&pdf);
        PagePrinter &printer = layoutJson ? static_cast<PagePrinter &>(recording) : pdf;
        printed = PrintDataSheet(printer, sheet.capsule, sheet.comment, sheet.fileName, sheet.locale);
        if (printed && layoutJson)
            *layoutJson = SheetLayoutJson(recording);
    }
    return printed ? pdfData : QByteArray();
}

QString WriteSheetPdf(const SheetContent &sheet, const QString &path, QByteArray *layoutJson, const FilesInUse &others,
                      int languageOffset)
{
    // Refused before the drawing, which takes longer than the check.
    if (const FileWriteResult refused = CheckWriteTarget(path, others); !refused.ok())
        return FileWriteProblemText(refused, languageOffset);
    const QByteArray pdfData = SheetPdfBytes(sheet, layoutJson);
    if (pdfData.isEmpty())
        return Language(languageOffset).GetResText(kTextSheetNotDrawn);
    return FileWriteProblemText(WriteWholeFile(path, pdfData, others), languageOffset);
}

QString SheetPdfFileName(const Capsule &capsule)
{
    return ChargerFileName(capsule) + QStringLiteral(".pdf");
}

} // namespace kw
