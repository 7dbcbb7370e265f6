// What laying out the data sheet costs, before any drawing: the sheet of a profile with all
// seven sections at five conditions and a 60-line comment, printed into the recording printer, and
// its layout written as JSON. A sheet PDF must be written within 1 s; this part should be a small
// fraction of that.
//
// Usage: bench_sheet [sheets]   (default 2000)
#include "capsule.h"
#include "property_table.h"
#include "recording_printer.h"
#include "sheet_layout_json.h"
#include "data_sheet.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kw;

namespace {

constexpr int kDefaultSheets = 2000;
constexpr double kPdfBudgetMs = 1000.0;

void put(Capsule &capsule, int id, int raw) { capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw); }

Capsule fullProfile()
{
    Capsule capsule;
    capsule.InitCapsuleDefaults(Language(Language::kEnglish));
    put(capsule, kParTypeLastDigit, 13);
    put(capsule, kParTempSensors, 111);
    for (int s = 1; s <= kSectionCount; ++s) {
        const int base = SectionBaseId(s);
        put(capsule, base + kSecForwardCount, kConditionsPerSection);
        put(capsule, base + kSecMaxCurrent, 250 + s);
        put(capsule, base + kSecMaxVoltage, 1150 + 3 * s);
        for (int k = 0; k < kConditionsPerSection; ++k) {
            put(capsule, base + kSecFirstCondition + 3 * k, 30);
            put(capsule, base + kSecFirstCondition + 3 * k + 1, 37 + k);
            put(capsule, base + kSecFirstCondition + 3 * k + 2, k % 2);
        }
    }
    return capsule;
}

/// Sixty lines as a profile file brings them: CR LF after each, TABs here and there, some long.
QString sixtyLineComment()
{
    QString comment;
    for (int i = 1; i <= 60; ++i) {
        if (i % 3 == 0)
            comment += QStringLiteral("Line %1\tsecond column text of the note\r\n").arg(i);
        else if (i % 7 == 0)
            comment += QStringLiteral("A long line %1 that runs past the edge of the row and is continued in the "
                                      "next row with a hyphen where it breaks\r\n").arg(i);
        else
            comment += QStringLiteral("Note line %1: charged and checked at the end of the line.\r\n").arg(i);
    }
    return comment;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int sheets = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultSheets;
    const Capsule capsule = fullProfile();
    const QString comment = sixtyLineComment();
    const QLocale locale(QLocale::German, QLocale::Germany);

    std::vector<double> layoutMs;
    std::vector<double> jsonMs;
    qsizetype items = 0;
    int pages = 0;
    qsizetype jsonBytes = 0;
    for (int i = 0; i < sheets; ++i) {
        QElapsedTimer timer;
        timer.start();
        RecordingPrinter printer;
        PrintDataSheet(printer, capsule, comment, QStringLiteral("pack72.pfl"), locale);
        layoutMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const QByteArray json = SheetLayoutJson(printer);
        jsonMs.push_back(timer.nsecsElapsed() / 1e6);
        items = printer.items().size();
        pages = printer.pageCount();
        jsonBytes = json.size();
    }
    std::printf("sheet: 7 sections x 5 conditions, 60-line comment: %lld texts on %d pages, layout JSON %lld bytes\n",
                static_cast<long long>(items), pages, static_cast<long long>(jsonBytes));
    std::printf("%-26s %10s %10s %10s %14s\n", "per sheet", "median ms", "p99 ms", "max ms", "share of 1 s");
    const auto row = [&](const char *name, const std::vector<double> &ms) {
        std::printf("%-26s %10.3f %10.3f %10.3f %13.3f%%\n", name, percentile(ms, 0.5), percentile(ms, 0.99),
                    *std::max_element(ms.begin(), ms.end()), 100.0 * percentile(ms, 0.5) / kPdfBudgetMs);
    };
    row("layout (recording printer)", layoutMs);
    row("layout JSON", jsonMs);
    std::printf("(%d sheets)\n", sheets);
    return 0;
}
