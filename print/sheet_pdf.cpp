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

QString WriteSheetPdf(const SheetContent &sheet, const QString &path, QByteArray *layoutJson)
{
    // Drawn into memory and written with one checked write: the PDF writer's own writes to a file are
    // not checked, so a sheet cut short by a full disk would replace an earlier whole one.
    QByteArray pdfData;
    QBuffer buffer(&pdfData);
    buffer.open(QIODevice::WriteOnly);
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
    if (!printed)
        return QStringLiteral("the PDF could not be drawn");
    return WriteWholeFile(path, pdfData);
}

QString SheetPdfFileName(const Capsule &capsule)
{
    return GetDeviceTypeText(capsule).remove(QLatin1Char(' ')) + QLatin1Char('-') + GetSerialNumberText(capsule)
           + QStringLiteral(".pdf");
}

} // namespace kw
