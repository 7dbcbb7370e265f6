#pragma once

#include <optional>

class QApplication;
class QCommandLineParser;

namespace kw {

/// Adds --lang de|en (the interface language of this run) to parser.
void AddLanguageOption(QCommandLineParser &parser);

/// The interface language of this run: --lang, else the stored setting, else English. In German,
/// Qt's own dialogs and buttons speak German too. Nothing when --lang is wrong, after saying so on
/// stderr.
std::optional<int> StartLanguage(QApplication &app, const QCommandLineParser &parser);

} // namespace kw
