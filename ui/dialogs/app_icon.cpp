#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kw {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    // Body and terminal of the battery.
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 2));
    painter.setBrush(QColor(0xe8, 0xef, 0xf7));
    painter.drawRoundedRect(QRectF(3, 8, 24, 18), 3, 3);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRect(QRectF(27, 13, 2.5, 8));
    // The charging bolt.
    QPainterPath bolt;
    bolt.moveTo(17, 9.5);
    bolt.lineTo(9, 18.5);
    bolt.lineTo(14.5, 18.5);
    bolt.lineTo(12.5, 24.5);
    bolt.lineTo(21, 15);
    bolt.lineTo(15.5, 15);
    bolt.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xa9, 0x00));
    painter.drawPath(bolt);
    return pixmap;
}

} // namespace

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace kw
