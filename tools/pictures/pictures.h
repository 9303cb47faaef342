#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace tivelmar::pictures {

/// Button glyphs are square, this many pixels a side.
inline constexpr int GlyphSize = 24;
/// The colour a button paints transparent; it reads it off the glyph's lower-left pixel.
inline constexpr QRgb GlyphKey = qRgb(255, 0, 255);

/// The application icon is square, this many pixels a side, in 16 colours.
inline constexpr int IconSize = 32;

struct Picture {
    QString fileName;
    QImage image;
};

/// The seven navigator and form button glyphs, RGB888 on the key colour.
std::vector<Picture> drawGlyphs();

/// The grey bar behind the control panel's buttons, light grey at the top fading to white.
QImage drawBar();
inline constexpr int BarWidth = 20;
inline constexpr int BarHeight = 120;
inline constexpr int BarTopGrey = 205;
inline constexpr int BarBottomGrey = 255;

/// The application icon as an Indexed8 image with a colour table of 16 entries; entry 0 is transparent.
QImage drawAppIcon();

/// The desktop's sizes of the application icon, in pixels a side; 32 is the icon itself.
inline constexpr int DesktopIconSizes[] = {32, 48, 64, 128, 256};

/// The icon grown to @p size pixels a side: every pixel a block, averaged where the size is no whole
/// multiple of the icon's.
QImage scaledAppIcon(const QImage &icon, int size);

/// The icon as a scalable SVG drawing, one unit square per pixel, the same colours.
QByteArray encodeSvg(const QImage &icon);

/// A Windows icon file holding one 32 x 32, 4-bit image made from @p icon (as drawAppIcon returns it).
QByteArray encodeIco(const QImage &icon);

} // namespace tivelmar::pictures
