#pragma once

#include "station_window.h"

#include <QString>

class QWidget;

namespace kw {

class Language;

/// The station window's services on the desktop: the login word from loginWordFile when given, else
/// from the secret store, else asked; the operator asked in a small dialog over dialogParent.
StationWindowServices DesktopStationServices(const Language &lang, const QString &loginWordFile, QWidget *dialogParent = nullptr);

/// Reads the station file at path and opens its window (deleted when closed); null with *error set to
/// a line for a person when the file cannot be used.
StationWindow *OpenStationWindow(const QString &path, const Language &lang, const QString &loginWordFile,
                                 QWidget *parent, QString *error);

} // namespace kw
