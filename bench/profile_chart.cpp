// How long the profile chart takes to follow one edit: a value typed into the profile, the model
// rebuilt and the chart painted into a 1100 x 640 image, for a profile of seven sections with
// conditions. The limit is one frame (16 ms). Not a test: it prints figures. Run with
// QT_QPA_PLATFORM=offscreen where there is no display.
#include "capsule.h"
#include "profile_chart_model.h"
#include "profile_chart_widget.h"
#include "property_table.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEdits = 500;
constexpr double kFrameMs = 16;

void put(kw::Capsule &capsule, int id, int raw)
{
    capsule.PutDataToCapsule(kw::HiByte(id), kw::LoByte(id), raw);
}

/// Seven sections; each of the first six left by three conditions (voltage OR time AND current).
kw::Capsule sevenSections()
{
    kw::Capsule capsule;
    for (int s = 1; s <= kw::kSectionCount; ++s) {
        const int base = kw::SectionBaseId(s);
        put(capsule, base + kw::kSecMaxCurrent, 600 - 60 * s);
        put(capsule, base + kw::kSecMaxVoltage, 1100 + 10 * s);
        if (s == kw::kSectionCount)
            break;
        const int type = base + kw::kSecFirstCondition;
        put(capsule, base + kw::kSecForwardCount, 3);
        put(capsule, type, kw::kCondVoltageAbove);
        put(capsule, type + 1, 1150 + 10 * s);
        put(capsule, type + 3, kw::kCondSectionTimeAbove);
        put(capsule, type + 4, 90);
        put(capsule, type + 5, 1);
        put(capsule, type + 6, kw::kCondCurrentBelow);
        put(capsule, type + 7, 40);
    }
    return capsule;
}

double percentile(const std::vector<double> &sorted, double share)
{
    const auto index = std::size_t(std::min<double>(sorted.size() - 1, share * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    for (int language : {kw::Language::kEnglish, kw::Language::kGerman}) {
        const kw::Language lang(language);
        kw::Capsule capsule = sevenSections();
        kw::ProfileChartWidget chart;
        QImage image(1100, 640, QImage::Format_ARGB32_Premultiplied);
        // The window paints the chart once when it opens, which also loads the font's glyphs; edits come
        // after that. The opening paint is timed on its own.
        QElapsedTimer clock;
        clock.start();
        chart.setModel(kw::BuildProfileChartModel(capsule, lang));
        {
            QPainter painter(&image);
            chart.paint(painter, QRectF(image.rect()));
        }
        const double opening = clock.nsecsElapsed() / 1e6;
        std::vector<double> ms;
        ms.reserve(kEdits);
        for (int edit = 0; edit < kEdits; ++edit) {
            clock.start();
            // An edit as the editors make it: one row of one section, here its current or a threshold.
            const int s = 1 + edit % kw::kSectionCount;
            const int base = kw::SectionBaseId(s);
            if (edit % 2 == 0)
                put(capsule, base + kw::kSecMaxCurrent, 100 + (edit * 7) % 900);
            else if (s < kw::kSectionCount)
                put(capsule, base + kw::kSecFirstCondition + 1, 1100 + edit % 200);
            chart.setModel(kw::BuildProfileChartModel(capsule, lang));
            {
                QPainter painter(&image);
                chart.paint(painter, QRectF(image.rect()));
            }
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        const double median = percentile(ms, 0.5);
        const double p99 = percentile(ms, 0.99);
        std::printf("%s: %d edits (edit, rebuild, paint 1100x640): median %.2f ms, 99th percentile %.2f ms, "
                    "max %.2f ms (the opening paint before them %.2f ms); limit %.0f ms (one frame): median %.0f %%, "
                    "99th percentile %.0f %%, max %.0f %% of it\n",
                    language == kw::Language::kGerman ? "German " : "English", kEdits, median, p99, ms.back(), opening,
                    kFrameMs, 100 * median / kFrameMs, 100 * p99 / kFrameMs, 100 * ms.back() / kFrameMs);
    }
    return 0;
}
