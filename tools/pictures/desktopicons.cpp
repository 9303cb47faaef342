#include "pictures.h"

#include <QColor>
#include <numeric>

namespace tivelmar::pictures {

QImage scaledAppIcon(const QImage &icon, int size)
{
    // Each pixel of the icon grows into a square block; a size that is no whole multiple of the icon
    // is reached by growing to a common multiple and then averaging equal squares of blocks.
    const int grown = std::lcm(IconSize, size);
    const QImage blocks = icon.convertToFormat(QImage::Format_ARGB32).scaled(grown, grown);
    if (grown == size)
        return blocks;
    return blocks.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray encodeSvg(const QImage &icon)
{
    // One square unit per pixel, each row written as runs of one colour; transparent pixels are left out.
    QByteArray svg = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") +
                     QByteArray::number(IconSize) + "\" height=\"" + QByteArray::number(IconSize) +
                     "\" viewBox=\"0 0 " + QByteArray::number(IconSize) + ' ' + QByteArray::number(IconSize) +
                     "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width();) {
            const QRgb colour = icon.pixel(x, y);
            int end = x + 1;
            while (end < icon.width() && icon.pixel(end, y) == colour)
                ++end;
            if (qAlpha(colour) != 0)
                svg += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) +
                       "\" width=\"" + QByteArray::number(end - x) + "\" height=\"1\" fill=\"" +
                       QColor(colour).name().toLatin1() + "\"/>\n";
            x = end;
        }
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace tivelmar::pictures
