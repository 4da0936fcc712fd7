#include "platform/Artwork.h"

#include <QPainter>

namespace platform {

QImage glyphStrip(Glyph glyph)
{
    QImage strip(32, 16, QImage::Format_ARGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.setPen(Qt::black);
    p.drawRect(2, 2, 11, 11);
    p.setPen(Qt::gray);
    p.drawRect(18, 2, 11, 11);
    Q_UNUSED(glyph);
    return strip;
}

QIcon iconFromStrip(const QImage& strip)
{
    QImage img = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == transparent)
                img.setPixel(x, y, qRgba(0, 0, 0, 0));
    const int half = img.width() / 2;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img.copy(0, 0, half, img.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(img.copy(half, 0, half, img.height())), QIcon::Disabled);
    return icon;
}

QIcon glyphIcon(Glyph glyph) { return iconFromStrip(glyphStrip(glyph)); }

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32}) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.fillRect(size / 8, size / 8, size / 3, size * 3 / 4, Qt::darkBlue);
        p.fillRect(size / 2, size / 8, size / 3, size * 3 / 4, Qt::darkGreen);
        p.end();
        icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}

QIcon cleanerIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::black);
    return QIcon(QPixmap::fromImage(img));
}

QImage cleanerButtonImage()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace platform
