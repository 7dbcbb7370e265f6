// The profile chart: drawn offscreen at any size, exported whole or not at all, and kept up to date
// by the main window.
#include "file_size_limit.h"
#include "section_values.h"
#include "main_window_fixture.h"
#include "profile_chart_model.h"
#include "profile_chart_widget.h"
#include "profile_chart_window.h"
#include "program_settings_for_tests.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>

using namespace kw;
using namespace kw::test;

using Fixture = test::MainWindowFixture;

namespace {

/// Seven sections, each but the last left by a voltage OR a time condition.
RawValues sevenSections()
{
    // Current falls and voltage rises from section to section: section 1 gets 540 and 1110,
    // section 7 gets 180 and 1170.
    RawValues values;
    for (int s = 1; s <= 7; ++s) {
        values << std::pair{sectionId(s, kSecMaxCurrent), 600 - 60 * s} << std::pair{sectionId(s, kSecMaxVoltage), 1100 + 10 * s};
        if (s == 7)
            continue;
        // An exit condition is stored as its type followed by its value at the next id. Section 1
        // gets a voltage limit of 1160, which the chart labels 58 V, and a time limit of 90
        // minutes.
        values << std::pair{sectionId(s, kSecForwardCount), 2} << std::pair{typeId(s, 1), int(kCondVoltageAbove)}
               << std::pair{typeId(s, 1) + 1, 1150 + 10 * s} << std::pair{typeId(s, 1) + 2, 0}
               << std::pair{typeId(s, 2), int(kCondSectionTimeAbove)} << std::pair{typeId(s, 2) + 1, 90};
    }
    return values;
}

QPalette paletteOf(const QColor &base, const QColor &text)
{
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    return palette;
}

/// Pixels within a small distance of colour (antialiased edges blend into the background).
int pixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up. For the blue (21, 101, 192), a pixel of
            // (30, 110, 200) is 9 + 9 + 8 = 26 away and counts; (40, 120, 205) is 51 away and does
            // not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

/// A chart window on its own capsule, with scripted services.
struct ChartFixture
{
    explicit ChartFixture(const RawValues &values = sevenSections())
    {
        // The values go in before the window is made, because nothing in this fixture tells an
        // existing window of a later change.
        applyValues(capsule, values);
        window = new ProfileChartWindow(capsule, lang, messages, dialog);
    }
    // A window that was closed has deleted itself and the QPointer is null, which delete accepts.
    // Otherwise the window goes here, before the members are destroyed, since it was made with the
    // capsule, language and services among them.
    ~ChartFixture() { delete window.data(); }

    QTemporaryDir folder;
    Language lang{Language::kEnglish};
    Capsule capsule;
    test::RecordingMessages messages;
    test::ScriptedFileDialog dialog;
    QPointer<ProfileChartWindow> window;
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestProfileChart : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests, so the settings are in place before the first
    // window is made.
    void initTestCase() { test::useProgramSettings(); }
    void paintsIntoAnImage_data();
    void paintsIntoAnImage();
    void exportsPngAndSvg();
    void failedExportKeepsTheOldFile_data();
    void failedExportKeepsTheOldFile();
    void keyboard();
    void followsTheMainWindow();
    void keptOnceWithItsOwnShortcut();
};

void TestProfileChart::paintsIntoAnImage_data()
{
    QTest::addColumn<RawValues>("values");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("lines");
    const RawValues booster{{kParOperationMode, 1}};
    for (const QSize size : {QSize(1100, 640), QSize(320, 200)}) {
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("seven sections, %dx%d, %s", size.width(), size.height(), theme)
                << sevenSections() << size << dark << true;
            QTest::addRow("built-in profile, %dx%d, %s", size.width(), size.height(), theme) << RawValues{} << size << dark << true;
            // The sections stay in the profile and only the mode is added, so missing lines are
            // due to the mode and not to missing data.
            QTest::addRow("Booster, %dx%d, %s", size.width(), size.height(), theme)
                << sevenSections() + booster << size << dark << false;
        }
    }
}

void TestProfileChart::paintsIntoAnImage()
{
    QFETCH(RawValues, values);
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    QFETCH(bool, lines);
    // Any warning Qt prints while the chart is drawn, such as one about a misused painter, fails
    // the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    Capsule capsule;
    applyValues(capsule, values);
    ProfileChartWidget chart;
    chart.setModel(BuildProfileChartModel(capsule, Language(Language::kEnglish)));
    const QColor base = dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white);
    chart.setPalette(paletteOf(base, dark ? QColor(0xee, 0xee, 0xee) : QColor(Qt::black)));

    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta); // whatever the chart leaves unpainted stays magenta
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        chart.paint(painter, QRectF(image.rect()));
    }
    QCOMPARE(pixelsNear(image, Qt::magenta), 0);
    const int background = pixelsNear(image, base);
    QVERIFY2(background < image.width() * image.height(), "nothing drawn on the background");
    // Expected line colours for each theme; they must be changed together with the colours the
    // chart draws in.
    const QColor current = dark ? QColor(0x64, 0xb5, 0xf6) : QColor(0x15, 0x65, 0xc0);
    const QColor voltage = dark ? QColor(0xff, 0x8a, 0x65) : QColor(0xc6, 0x28, 0x28);
    // The threshold grows with the width: more than 137 pixels of each colour at 1100 wide, more
    // than 40 at 320.
    if (lines) {
        // Where the two lines coincide (both 0), the solid current line shows in the gaps of the dashed
        // voltage line.
        QVERIFY2(pixelsNear(image, current) > size.width() / 8, qPrintable(QString::number(pixelsNear(image, current))));
        QVERIFY2(pixelsNear(image, voltage) > size.width() / 8, qPrintable(QString::number(pixelsNear(image, voltage))));
    } else {
        // The note, and no line.
        QCOMPARE(pixelsNear(image, current), 0);
        QCOMPARE(pixelsNear(image, voltage), 0);
    }
}

void TestProfileChart::exportsPngAndSvg()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    ChartFixture f;
    const QString png = f.folder.filePath("chart.png");
    const QString svg = f.folder.filePath("chart.svg");
    // The dialog hands out its results in turn: the first click saves the PNG, the second the SVG.
    // Both clicks use the same button, so only the chosen file name differs.
    f.dialog.results = {test::ScriptedFileDialog::chosen(png), test::ScriptedFileDialog::chosen(svg)};
    f.window->findChild<QPushButton *>("ChartExport")->click();
    f.window->findChild<QPushButton *>("ChartExport")->click();
    QCOMPARE(f.messages.reported.size(), 0);
    QCOMPARE(f.dialog.requests.size(), 2);
    QCOMPARE(f.dialog.requests.first().mode, FileDialogMode::Save);
    QVERIFY(f.dialog.requests.first().confirmOverwrite);

    const QImage image(png);
    QCOMPARE(image.size(), ProfileChartWindow::kExportSize);
    QVERIFY(pixelsNear(image, QColor(0x15, 0x65, 0xc0)) > 100); // exported in the light colours

    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString root;
    // The loop reads to the end even after the root is known, so a fault anywhere in the file
    // shows up in hasError().
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && root.isEmpty())
            root = xml.name().toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(root, "svg");
    // The search is in the raw bytes, so it passes only if the SVG holds its text as text and not
    // as outlines.
    QVERIFY(contentsOf(svg).contains("Section 7"));
}

void TestProfileChart::failedExportKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sizeLimit");
    QTest::addRow("PNG stops part-way") << "chart.png" << true;
    QTest::addRow("SVG stops part-way") << "chart.svg" << true;
    QTest::addRow("folder missing") << "missing/chart.png" << false;
}

void TestProfileChart::failedExportKeepsTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(bool, sizeLimit);
    ChartFixture f;
    const QString path = f.folder.filePath(name);
    const QByteArray old = "the chart before\n";
    // The old file can exist only where its folder does, so the row with the missing folder starts
    // without one.
    if (sizeLimit) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    f.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    {
        // The limit covers the export alone: it is set after the 17 bytes of the old file are
        // written and goes at the end of this block, before the checks.
        std::optional<test::FileSizeLimit> limit;
        if (sizeLimit)
            limit.emplace(200);
        f.window->exportCommand();
    }
    QCOMPARE(f.messages.reported.size(), 1);
    QCOMPARE(f.messages.reported.first().code, int(kMsgPdfNotWritten));
    QCOMPARE(f.messages.reported.first().text, path);
    QVERIFY(!f.messages.reported.first().detail.isEmpty());
    if (sizeLimit) {
        QCOMPARE(contentsOf(path), old);
        QCOMPARE(f.messages.reported.first().detail, "File too large");
    } else {
        QVERIFY(!QFile::exists(path));
    }
    // The folder must hold nothing but the old file, so a half-written temporary file left behind
    // fails here.
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), sizeLimit ? QStringList{name} : QStringList{});
}

void TestProfileChart::keyboard()
{
    ChartFixture f;
    f.window->show();
    // Shortcuts are handled only in an active window, so the key presses wait for that.
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    QTest::keyClick(f.window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.dialog.requests.size(), 1); // cancelled: nothing written, nothing said
    QVERIFY(f.messages.reported.isEmpty());
    QTest::keyClick(f.window, Qt::Key_Escape);
    // Closing deletes the window a little later, from the event loop, so the check is repeated
    // until the QPointer is null.
    QTRY_VERIFY(!f.window); // closed and gone
}

void TestProfileChart::followsTheMainWindow()
{
    Fixture f;
    QVERIFY(f.showWindow());
    f.action("Extra_Chart")->trigger();
    ProfileChartWindow *window = f.window->chartWindow();
    QVERIFY(window);
    QCOMPARE(window->objectName(), "ProfileChart");
    auto *chart = window->findChild<ProfileChartWidget *>("ProfileChartView");
    QVERIFY(chart);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Before anything is loaded the chart shows one section; the file loaded below has seven.
    QCOMPARE(chart->model().sections.size(), 1);

    // A whole new profile: a file is loaded.
    Capsule loaded;
    applyValues(loaded, sevenSections());
    const QString path = f.folder.filePath("seven.pfl");
    {
        // The block closes the file, and so flushes it, before the program reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FormatProfileFile(loaded, QString()));
    }
    f.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    f.action("load_profile")->trigger();
    QCOMPARE(chart->model().sections.size(), 7);
    QCOMPARE(chart->model().sections.first().exitLabel, "U > 58 V OR t > 90 min");

    // Typed values, counted by the repaints they cause.
    int paints = 0;
    struct PaintCounter : QObject
    {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            // Returning false passes the event on; the filter counts paints without preventing
            // them.
            return false;
        }
    } counter(paints);
    chart->installEventFilter(&counter);
    Fixture::type(f.child<NumEdit>("BedVorwWert_1"), "57.5");
    QCOMPARE(chart->model().sections.first().exitLabel, "U > 57.5 V OR t > 90 min");
    // The model changes at once, but the repaint is only scheduled and needs the event loop to
    // run.
    QTRY_VERIFY(paints > 0);
    // Back to zero, so that the next check counts only repaints after this point.
    paints = 0;
    Fixture::type(f.child<NumEdit>("num1_1"), "12.5");
    QCOMPARE(chart->model().sections.first().current.text, "12.5 A");
    QTRY_VERIFY(paints > 0);

    // Removing condition 1 (a double click on its type) writes the capsule directly.
    QTest::mouseDClick(f.child<QLineEdit>("BedVorwText_1"), Qt::LeftButton);
    // Only the time condition is left, so the label loses its first half and the OR.
    QCOMPARE(chart->model().sections.first().exitLabel, "t > 90 min");

    // Booster mode: a note instead of the sections.
    f.child<QComboBox>("ComboBetriebsart")->setCurrentIndex(1);
    QVERIFY(!chart->model().sectionsApply);
    chart->removeEventFilter(&counter);
}

void TestProfileChart::keptOnceWithItsOwnShortcut()
{
    Fixture f;
    QAction *item = f.action("Extra_Chart");
    QCOMPARE(item->text(), "Profile c&hart...");
    // This comes before the loop, because an empty shortcut would equal that of every action that
    // has none.
    QVERIFY(!item->shortcut().isEmpty());
    for (QAction *other : f.window->findChildren<QAction *>()) {
        if (other != item)
            QVERIFY2(other->shortcut() != item->shortcut(), qPrintable(other->objectName()));
    }
    item->trigger();
    QPointer<ProfileChartWindow> first = f.window->chartWindow();
    item->trigger();
    QCOMPARE(f.window->chartWindow(), first.data());
    QCOMPARE(f.window->findChildren<ProfileChartWindow *>().size(), 1);
    QVERIFY(!first->isModal());
    first->close();
    QTRY_VERIFY(!first);
    // With the first window gone, the same menu item must make a new one; a main window that still
    // held on to the old window would fail here.
    item->trigger();
    QVERIFY(f.window->chartWindow());
    QVERIFY(f.window->chartWindow()->isVisible());
}

QTEST_MAIN(TestProfileChart)
#include "tst_profile_chart.moc"
