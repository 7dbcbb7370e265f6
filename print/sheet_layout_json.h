#pragma once

#include <QByteArray>

namespace kw {

class RecordingPrinter;

/// The layout of a recorded sheet as JSON: the page height, the line height of every font used and
/// every printed text in print order with its page, position (twips), size, weight and text.
/// {"pageHeight": 15840, "lineHeights": [{"size": 11, "bold": false, "twips": 253}, ...],
///  "items": [{"page": 1, "x": 800, "y": 1000, "size": 20, "bold": true, "text": "..."}, ...]}
QByteArray SheetLayoutJson(const RecordingPrinter &recording);

} // namespace kw
