#include "reports/pagedrawing.h"

#include <QPainter>

namespace tivelmar {

void drawPage(QPainter &painter, const QPicture &page, const QSizeF &pageSize, const QRectF &target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(target);
    painter.fillRect(target, Qt::white);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageSize.width(), target.height() / pageSize.height());
    // A picture replayed on a device of another resolution is scaled by the ratio of the two; the
    // layout already chose its units, so that ratio is taken out again.
    // (Every picture has the same resolution; asking a recorded one would checksum its data.)
    static const QPicture blank;
    static const double pictureDpiX = blank.logicalDpiX();
    static const double pictureDpiY = blank.logicalDpiY();
    const QPaintDevice *device = painter.device();
    painter.scale(pictureDpiX / device->logicalDpiX(), pictureDpiY / device->logicalDpiY());
    painter.drawPicture(QPointF(0, 0), page);
    painter.restore();
}

} // namespace tivelmar
