#include "capsule.h"
#include "main_window.h"
#include "string_table.h"

#include <QApplication>

namespace {

/// The start routine: language, capsule, condition types, then the main window.
int Main(QApplication &app)
{
    kw::Language lang(kw::Language::kEnglish);
    kw::Capsule capsule; // lays out every row, as InitCapsule(-1)
    capsule.condTypes().InitCondTypeTable(lang);

    kw::MainWindow window(capsule, lang);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kennwerk"));
    QApplication::setOrganizationName(QStringLiteral("Kennwerk"));
    return Main(app);
}
