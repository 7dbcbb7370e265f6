#pragma once

#include <QDialog>

namespace kw {

class Language;

/// "frmAbout": title, version, the maker's web address (hidden when none is set), what the program
/// does, and the notices on the program and the libraries it uses. OK, Enter, Escape and the close box
/// close it.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const Language &lang, const QString &webAddress, QWidget *parent = nullptr);
};

/// The setting that holds the web address the about box shows (empty: no address line).
inline constexpr char kWebAddressSetting[] = "about/webAddress";

} // namespace kw
