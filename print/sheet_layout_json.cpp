/*
 * Builds the JSON by plain concatenation, in a fixed order: page height, line heights, then the
 * items, one to a line. Doubles go through number() and flags through boolean(); an item's text
 * gets no quotes here, so JsonQuoted has to bring them.
 */
#include "sheet_layout_json.h"

#include "json_text.h"
#include "recording_printer.h"

#include <QLocale>

#include <cmath>

namespace kw {

namespace {

/// The shortest digits that read back as the same double; null for a value JSON cannot hold.
QByteArray number(double value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    // Adding 0.0 turns a negative zero into a plain one, so the output reads 0 and not -0.
    return QByteArray::number(value + 0.0, 'g', QLocale::FloatingPointShortest);
}

QByteArray boolean(bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }

} // namespace

QByteArray SheetLayoutJson(const RecordingPrinter &recording)
{
    QByteArray json = "{\"pageHeight\": " + number(recording.pageHeight()) + ",\n \"lineHeights\": [";
    const QList<LineHeight> &heights = recording.usedLineHeights();
    for (qsizetype i = 0; i < heights.size(); ++i) {
        const LineHeight &h = heights[i];
        // The separator goes before each entry but the first, so one entry has no comma and an
        // empty list gives [].
        json += (i ? ", " : "") + QByteArrayLiteral("{\"size\": ") + QByteArray::number(h.size)
            + ", \"bold\": " + boolean(h.bold) + ", \"twips\": " + number(h.twips) + '}';
    }
    json += "],\n \"items\": [";
    const QList<PrintedItem> &items = recording.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PrintedItem &item = items[i];
        json += (i ? ",\n  " : "\n  ") + QByteArrayLiteral("{\"page\": ") + QByteArray::number(item.page)
            + ", \"x\": " + number(item.x) + ", \"y\": " + number(item.y)
            + ", \"size\": " + QByteArray::number(item.size) + ", \"bold\": " + boolean(item.bold)
            + ", \"text\": " + JsonQuoted(item.text) + '}';
    }
    json += "]}\n";
    return json;
}

} // namespace kw
