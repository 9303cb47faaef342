#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <array>

namespace tivelmar::pictures {

namespace {

// The classic 16-colour VGA palette, with dark magenta given up for a transparent entry at index 0.
enum Ink : uchar {
    Clear,
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Teal,
    Silver,
    Grey,
    Red,
    Lime,
    Yellow,
    Blue,
    Fuchsia,
    Aqua,
    White,
};

constexpr std::array<QRgb, 16> Palette{
    qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),
    qRgb(128, 128, 0),   qRgb(0, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// Which pixels of the icon a shape covers, painted aliased so every pixel is in or out.
class Mask {
public:
    explicit Mask(const QPainterPath &shape)
    {
        QImage image(IconSize, IconSize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPath(shape);
        }
        for (int y = 0; y < IconSize; ++y)
            for (int x = 0; x < IconSize; ++x)
                m_bits[index(x, y)] = qAlpha(image.pixel(x, y)) != 0;
    }

    bool contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < IconSize && y < IconSize && m_bits[index(x, y)];
    }

    // Pixels just outside the shape, touching it at a side or a corner.
    bool borders(int x, int y) const
    {
        if (contains(x, y))
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (contains(x + dx, y + dy))
                    return true;
        return false;
    }

private:
    static int index(int x, int y) { return y * IconSize + x; }
    std::array<bool, IconSize * IconSize> m_bits{};
};

class Canvas {
public:
    void fill(const Mask &mask, Ink ink)
    {
        forEach([&](int x, int y) { return mask.contains(x, y); }, ink);
    }

    void outline(const Mask &mask, Ink ink)
    {
        forEach([&](int x, int y) { return mask.borders(x, y); }, ink);
    }

    // Raised look: the top and left rims of the shape catch the light, the bottom and right ones fall in
    // shadow; where a pixel is as near to both, the light wins.
    void bevel(const Mask &mask, int rim, Ink light, Ink face, Ink shadow)
    {
        const auto depth = [&](int x, int y, int step) {
            for (int d = 1; d <= rim; ++d)
                if (!mask.contains(x - step * d, y) || !mask.contains(x, y - step * d))
                    return d;
            return rim + 1;
        };
        for (int y = 0; y < IconSize; ++y) {
            for (int x = 0; x < IconSize; ++x) {
                if (!mask.contains(x, y))
                    continue;
                const int lit = depth(x, y, 1);
                const int shaded = depth(x, y, -1);
                if (lit <= rim && lit <= shaded)
                    set(x, y, light);
                else if (shaded <= rim)
                    set(x, y, shadow);
                else
                    set(x, y, face);
            }
        }
    }

    void set(int x, int y, Ink ink) { m_pixels[y * IconSize + x] = ink; }

    QImage image() const
    {
        QImage image(IconSize, IconSize, QImage::Format_Indexed8);
        image.setColorTable(QList<QRgb>(Palette.begin(), Palette.end()));
        for (int y = 0; y < IconSize; ++y)
            for (int x = 0; x < IconSize; ++x)
                image.setPixel(x, y, m_pixels[y * IconSize + x]);
        return image;
    }

private:
    template <typename Test> void forEach(Test covers, Ink ink)
    {
        for (int y = 0; y < IconSize; ++y)
            for (int x = 0; x < IconSize; ++x)
                if (covers(x, y))
                    set(x, y, ink);
    }

    std::array<uchar, IconSize * IconSize> m_pixels{};
};

QPainterPath polygonPath(const QPolygonF &polygon)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

} // namespace

QImage drawAppIcon()
{
    Canvas canvas;

    // The academy's 7, a broad top stroke and a stem slanting down to the left.
    const Mask seven(polygonPath(QPolygonF{{1, 2}, {25, 2}, {25, 8}, {13, 30}, {4, 30}, {16, 9}, {1, 9}}));
    canvas.outline(seven, Black);
    canvas.bevel(seven, 2, White, Yellow, Olive);

    // The lightning bolt, striking down onto the globe.
    const Mask bolt(polygonPath(QPolygonF{{31, 1}, {26, 9}, {29, 9}, {22, 19}, {24, 12}, {21, 12}, {26, 1}}));
    canvas.outline(bolt, Black);
    canvas.fill(bolt, Yellow);

    // The globe in the lower right corner: a blue sea, shaded away from the light, and green land.
    QPainterPath globeShape;
    globeShape.addEllipse(QRectF(17, 17, 14, 14));
    const Mask globe(globeShape);
    QPainterPath shadowShape;
    shadowShape.addEllipse(QRectF(15, 15, 14, 14));
    const Mask lit(shadowShape);
    canvas.outline(globe, Black);
    for (int y = 0; y < IconSize; ++y)
        for (int x = 0; x < IconSize; ++x)
            if (globe.contains(x, y))
                canvas.set(x, y, lit.contains(x, y) ? Blue : Navy);

    QPainterPath landShape;
    landShape.addPolygon(
        QPolygonF{{19, 20}, {22, 18}, {25, 19}, {24, 22}, {22, 23}, {23, 26}, {20, 27}, {19, 24}});
    landShape.closeSubpath();
    landShape.addPolygon(QPolygonF{{26, 23}, {29, 21}, {31, 24}, {29, 29}, {26, 28}});
    landShape.closeSubpath();
    const Mask land(landShape);
    for (int y = 0; y < IconSize; ++y)
        for (int x = 0; x < IconSize; ++x)
            if (globe.contains(x, y) && land.contains(x, y))
                canvas.set(x, y, lit.contains(x, y) ? Lime : Green);

    return canvas.image();
}

QByteArray encodeIco(const QImage &icon)
{
    // One directory entry, then a 4-bit DIB: header, colour table, colour rows and the transparency
    // mask, rows bottom-up. The DIB header counts both bitmaps in its height.
    constexpr int colourRow = IconSize / 2; // two pixels a byte, already a multiple of four
    constexpr int maskRow = ((IconSize + 31) / 32) * 4;
    constexpr int headerSize = 40;
    constexpr int dibSize = headerSize + 16 * 4 + IconSize * (colourRow + maskRow);
    constexpr int directorySize = 6 + 16;

    QByteArray out;
    const auto put16 = [&out](quint16 value) {
        const quint16 le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    };
    const auto put32 = [&out](quint32 value) {
        const quint32 le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    };
    const auto put8 = [&out](quint8 value) { out.append(char(value)); };

    put16(0);
    put16(1); // icon
    put16(1); // one image
    put8(IconSize);
    put8(IconSize);
    put8(16); // colours
    put8(0);
    put16(1); // planes
    put16(4); // bits per pixel
    put32(dibSize);
    put32(directorySize);

    put32(headerSize);
    put32(IconSize);
    put32(2 * IconSize);
    put16(1);
    put16(4);
    put32(0); // no compression
    put32(IconSize * (colourRow + maskRow));
    put32(0);
    put32(0);
    put32(16);
    put32(0);

    const QList<QRgb> table = icon.colorTable();
    for (int i = 0; i < 16; ++i) {
        const QRgb colour = i < table.size() && qAlpha(table[i]) == 255 ? table[i] : qRgb(0, 0, 0);
        put8(quint8(qBlue(colour)));
        put8(quint8(qGreen(colour)));
        put8(quint8(qRed(colour)));
        put8(0);
    }

    const auto transparent = [&](int x, int y) { return qAlpha(table[icon.pixelIndex(x, y)]) < 128; };
    for (int y = IconSize - 1; y >= 0; --y) {
        for (int x = 0; x < IconSize; x += 2) {
            const int left = transparent(x, y) ? 0 : icon.pixelIndex(x, y);
            const int right = transparent(x + 1, y) ? 0 : icon.pixelIndex(x + 1, y);
            put8(quint8(left << 4 | right));
        }
    }
    for (int y = IconSize - 1; y >= 0; --y) {
        for (int byte = 0; byte < maskRow; ++byte) {
            quint8 bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < IconSize && transparent(x, y))
                    bits |= quint8(0x80 >> bit);
            }
            put8(bits);
        }
    }
    return out;
}

} // namespace tivelmar::pictures
