/*
 * Shows the profile chart in a modeless window and exports it as PNG or SVG. showProfile builds a
 * new model from the capsule and passes it to the chart widget; the exports paint that same model
 * through the widget's paint method, at a fixed size and in document colours. exportCommand asks
 * for a path, exportTo turns the chart into bytes and writes them, and a problem comes back as
 * text, with an empty text meaning success.
 */
#include "profile_chart_window.h"

#include "file_dialog_service.h"
#include "messages.h"
#include "profile_chart_model.h"
#include "profile_chart_widget.h"
#include "string_table.h"
#include "whole_file_write.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>

namespace kw {

namespace {

constexpr int kTextTitle = 4471;
constexpr int kTextExport = 4472;
constexpr int kTextClose = 4473;
constexpr int kTextExportTitle = 4475;
constexpr int kTextPngFilter = 4476;
constexpr int kTextSvgFilter = 4477;
constexpr int kTextNotDrawn = 4478;
constexpr int kTextFileName = 4495;

/// Pictures are exported in the colours of a document (dark on white), whatever the desktop's theme.
QPalette documentPalette()
{
    // Starts from the application's palette; replacing two roles is enough because the chart reads
    // no others.
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    return palette;
}

bool isSvgPath(const QString &path)
{
    // The ending alone decides: "plan.SVG" becomes SVG, while a name with any other ending or none
    // gets PNG data.
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

} // namespace

ProfileChartWindow::ProfileChartWindow(const Capsule &capsule, const Language &lang, MessageSink &messages,
                                       FileDialogService &files, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_capsule(capsule)
    , m_lang(lang)
    , m_messages(messages)
    , m_files(files)
{
    setObjectName(QStringLiteral("ProfileChart"));
    setWindowTitle(lang.GetResText(kTextTitle));
    setModal(false);
    // Closing deletes the window, so it must be created with new and not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    m_chart = new ProfileChartWidget(this);
    m_export = new QPushButton(lang.GetResText(kTextExport), this);
    m_export->setObjectName(QStringLiteral("ChartExport"));
    // Push buttons in a QDialog are auto-default, so without this Enter could trigger the export
    // or the closing.
    m_export->setAutoDefault(false);
    auto *close = new QPushButton(lang.GetResText(kTextClose), this);
    close->setObjectName(QStringLiteral("ChartClose"));
    close->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_chart, 1);
    layout->addLayout(buttons);

    connect(m_export, &QPushButton::clicked, this, &ProfileChartWindow::exportCommand);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Escape closes the window as in every dialog (QDialog's own key handling).
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &ProfileChartWindow::exportCommand);

    showProfile();
}

void ProfileChartWindow::showProfile()
{
    // The widget keeps a model of its own, so a change in the capsule stays invisible until this
    // runs again.
    m_chart->setModel(BuildProfileChartModel(m_capsule, m_lang));
}

QByteArray ProfileChartWindow::pngBytes() const
{
    // A new QImage has undefined pixels; the chart's background fill covers them all. A failed
    // allocation gives a null image, and thus empty bytes.
    QImage image(kExportSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        if (!painter.isActive())
            return {};
        m_chart->paint(painter, QRectF(image.rect()), documentPalette());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray ProfileChartWindow::svgBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(kExportSize);
    // A view box equal to the size makes one user unit one pixel of the nominal size, so the chart
    // is laid out in the same rect as for PNG.
    generator.setViewBox(QRect(QPoint(0, 0), kExportSize));
    generator.setTitle(m_lang.GetResText(kTextTitle));
    generator.setDescription(QStringLiteral("Kennwerk"));
    {
        QPainter painter;
        if (!painter.begin(&generator))
            return {};
        m_chart->paint(painter, QRectF(QPointF(0, 0), QSizeF(kExportSize)), documentPalette());
        // The generator completes the document when painting ends, so bytes is not usable before
        // this call. Ending explicitly, not through the destructor, makes a failure visible.
        if (!painter.end())
            return {};
    }
    return bytes;
}

QString ProfileChartWindow::exportTo(const QString &path) const
{
    // Drawn before the path is touched: if there are no bytes, the function returns without
    // writing and an existing file survives.
    const QByteArray bytes = isSvgPath(path) ? svgBytes() : pngBytes();
    if (bytes.isEmpty())
        return m_lang.GetResText(kTextNotDrawn);

    return FileWriteProblemText(WriteWholeFile(path, bytes), m_lang.offset());
}

void ProfileChartWindow::exportCommand()
{
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.title = m_lang.GetResText(kTextExportTitle);
    request.filters = {{m_lang.GetResText(kTextPngFilter) + QStringLiteral(" (*.png)"), QStringLiteral("*.png")},
                       {m_lang.GetResText(kTextSvgFilter) + QStringLiteral(" (*.svg)"), QStringLiteral("*.svg")}};
    request.defaultSuffix = QStringLiteral("png");
    request.confirmOverwrite = true;
    request.fileName = m_lang.GetResText(kTextFileName) + QStringLiteral(".png");
    const FileDialogResult chosen = m_files.run(request);
    if (chosen.path.isEmpty())
        return; // cancelled: nothing was asked to be written
    // The result is empty on success, so a message appears just for a failure.
    const QString problem = exportTo(chosen.path);
    if (!problem.isEmpty())
        m_messages.ShowMessageByCode(kMsgPdfNotWritten, chosen.path, problem);
}

} // namespace kw
