// The yardstick of bench_startup: the smallest Qt Widgets program with a window (one label in a main
// window), started and ended the same way as kennwerk (KENNWERK_QUIT_AFTER_SHOW=1).
#include "quit_after_first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello"), &window));
    kw::QuitAfterFirstPaintWhenAsked(window);
    window.show();
    return app.exec();
}
