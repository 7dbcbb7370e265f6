#include "app_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace kw {

QIcon ApplicationIcon()
{
    // Drawn into pixmaps here rather than handed to QIcon as a file, so that no image-format plugin
    // is needed to show it. The same SVG is installed in the icon theme.
    QSvgRenderer renderer(QStringLiteral(":/icons/kennwerk.svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kw
