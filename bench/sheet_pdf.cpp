// How long the data sheet of a profile with a 60-line comment takes to be written as a PDF,
// as kennwerk-cli sheet does once the identity is read. Not a test: it prints figures.
#include "capsule.h"
#include "sheet_pdf.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kw::Capsule capsule;
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Note %1: battery 48 V, 625 Ah, customer order 2026-%2\tchecked by production").arg(i).arg(i);
    const QString comment = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QTemporaryDir dir;
    double worst = 0;
    double first = 0;
    QByteArray layout;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer clock;
        clock.start();
        const QString problem = kw::WriteSheetPdf({capsule, comment, QStringLiteral("bench.pfl"), QLocale()},
                                                  dir.filePath(QStringLiteral("sheet.pdf")), run % 2 ? &layout : nullptr);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "not written: %s\n", qPrintable(problem));
            return 1;
        }
        (run == 0 ? first : worst) = run == 0 ? ms : std::max(worst, ms);
    }
    std::printf("Sheet PDF, 60-line comment: first %.1f ms (fonts loaded), later at most %.1f ms (limit 1000 ms)\n",
                first, worst);
    return 0;
}
