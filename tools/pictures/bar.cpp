/*
 * Paints a vertical gradient, one rounded grey for each row.
 */
#include "pictures.h"

#include <cmath>

namespace tivelmar::pictures {

QImage drawBar()
{
    QImage bar(BarWidth, BarHeight, QImage::Format_RGB888);
    for (int y = 0; y < BarHeight; ++y) {
        // Dividing by BarHeight - 1 lets the last row, 119, reach t = 1 and so exactly 255.
        const double t = double(y) / (BarHeight - 1);
        const int grey = int(std::lround(BarTopGrey + t * (BarBottomGrey - BarTopGrey)));
        for (int x = 0; x < BarWidth; ++x)
            bar.setPixel(x, y, qRgb(grey, grey, grey));
    }
    return bar;
}

} // namespace tivelmar::pictures
