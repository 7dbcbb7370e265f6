#pragma once

#include <QByteArray>
#include <QDialog>
#include <QSize>

class QPushButton;

namespace kw {

class Capsule;
class FileDialogService;
class Language;
class MessageSink;
class ProfileChartWidget;

/// "ProfileChart": the profile drawn as a chart, in a modeless window that follows the capsule
/// (showProfile after every change). Export... (`ChartExport`, Ctrl+S) writes it as a PNG image or an
/// SVG drawing; Escape closes the window.
class ProfileChartWindow : public QDialog
{
    Q_OBJECT

public:
    /// The size of an exported picture, pixels (SVG: user units).
    static constexpr QSize kExportSize{1100, 640};

    ProfileChartWindow(const Capsule &capsule, const Language &lang, MessageSink &messages, FileDialogService &files,
                       QWidget *parent = nullptr);

    /// Rebuilds the chart from the capsule.
    void showProfile();
    ProfileChartWidget *chart() const { return m_chart; }

    /// Asks for a file and writes the chart there; a failure is reported through the message sink.
    void exportCommand();
    /// Writes the chart to path, as SVG for a name ending in ".svg" and as PNG otherwise. The picture
    /// is made in memory first and the file replaced only when all of it was written. Returns an
    /// empty text, or why the file was not written (an existing file then stays as it was).
    QString exportTo(const QString &path) const;

    /// The chart as PNG or SVG bytes; empty when it could not be drawn.
    QByteArray pngBytes() const;
    QByteArray svgBytes() const;

private:
    const Capsule &m_capsule;
    const Language &m_lang;
    MessageSink &m_messages;
    FileDialogService &m_files;
    ProfileChartWidget *m_chart = nullptr;
    QPushButton *m_export = nullptr;
};

} // namespace kw
