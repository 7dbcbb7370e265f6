/*
 * Turns the properties dialog's print requests into a data sheet on a printer, in a preview or in
 * a PDF file. Each command first takes the guard that disables the buttons, then calls prepare(),
 * and goes no further if that fails. The sheet reads the comment from the open profile, so
 * prepare() has to take it over before anything is drawn. The guard ends on every return path,
 * which gives the buttons back.
 */
#include "sheet_commands.h"

#include "file_dialog_service.h"
#include "messages.h"
#include "open_profile.h"
#include "painter_page_printer.h"
#include "properties_dialog.h"
#include "property_table.h"
#include "sheet_pdf.h"
#include "string_table.h"
#include "data_sheet.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

namespace kw {

namespace {

constexpr int kPdfDialogTitle = 4335;

/// Keeps the dialog's buttons disabled until the returned guard ends.
auto printingScope(PropertiesDialog *dialog)
{
    dialog->setPrinting(true);
    // The guard keeps the bare pointer, so the dialog must outlive the command. The caller has to
    // hold the guard in a named variable, or it would end at once.
    return qScopeGuard([dialog] { dialog->setPrinting(false); });
}

} // namespace

SheetCommands::SheetCommands(const Capsule &capsule, OpenProfile &profile, const Language &lang,
                             MessageSink &messages, FileDialogService &files,
                             std::function<bool(int id)> identityArrived, QObject *parent)
    : QObject(parent), m_capsule(capsule), m_profile(profile), m_lang(lang), m_messages(messages), m_files(files),
      m_identityArrived(std::move(identityArrived))
{
}

// The first missing identity row ends the check, so just one message appears. The comment has been
// taken over even when the result is false.
bool SheetCommands::prepare(PropertiesDialog *dialog)
{
    dialog->takeOverComment();
    for (int id : {kParTypeLastDigit, kParSerialLsb, kParProductionDate, kParProductionYear, kParFirmwareVersion}) {
        if (!m_identityArrived(id)) {
            m_messages.ShowMessageByCode(kMsgIdentityIncomplete, QString());
            return false;
        }
    }
    return true;
}

void SheetCommands::printDataSheet(PropertiesDialog *dialog)
{
    const auto scope = printingScope(dialog);
    if (!prepare(dialog))
        return;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        m_messages.ShowMessageByCode(kMsgNoPrinter, QString());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog choose(&printer, dialog);
    if (choose.exec() != QDialog::Accepted) {
        m_messages.ShowMessageByCode(kMsgPrintCancelled, QString());
        return;
    }
    // The printer now carries the choices made in the print dialog, so the pages are set up only
    // after it was accepted.
    PainterPagePrinter pages(printer);
    if (!PrintDataSheet(pages, m_capsule, m_profile.comment, m_profile.fileName, QLocale()))
        m_messages.ShowMessageByCode(kMsgPrintFailed, QString(), printer.printerName());
}

void SheetCommands::preview(PropertiesDialog *dialog)
{
    const auto scope = printingScope(dialog);
    if (!prepare(dialog))
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, dialog);
    bool failed = false;
    // The preview asks for painting again whenever it needs the pages anew, for example after a
    // change of page layout, so this can run several times.
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &failed](QPrinter *target) {
        PainterPagePrinter pages(*target);
        // PrintDataSheet stands left of the "or" so that it runs each time; the other way round,
        // one failure would leave later repaints without pages.
        failed = !PrintDataSheet(pages, m_capsule, m_profile.comment, m_profile.fileName, QLocale()) || failed;
    });
    preview.exec();
    // Reported once after the preview has closed, however many repaints failed.
    if (failed)
        m_messages.ShowMessageByCode(kMsgPrintFailed, QString(), printer.printerName());
}

void SheetCommands::saveAsPdf(PropertiesDialog *dialog)
{
    const auto scope = printingScope(dialog);
    if (!prepare(dialog))
        return;
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.title = m_lang.GetResText(kPdfDialogTitle);
    request.filters = {{QStringLiteral("PDF (*.pdf)"), QStringLiteral("*.pdf")}};
    request.defaultSuffix = QStringLiteral("pdf");
    request.confirmOverwrite = true;
    request.fileName = SheetPdfFileName(m_capsule);
    const FileDialogResult chosen = m_files.run(request);
    if (chosen.path.isEmpty())
        return; // cancelled: nothing was asked to be written
    // An empty text means success; otherwise it is the reason that the message shows with the
    // path.
    const QString problem = WriteSheetPdf({m_capsule, m_profile.comment, m_profile.fileName, QLocale()}, chosen.path,
                                          nullptr, {}, m_lang.offset());
    if (!problem.isEmpty())
        m_messages.ShowMessageByCode(kMsgPdfNotWritten, chosen.path, problem);
}

} // namespace kw
