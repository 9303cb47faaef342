#include "reports/pagedrawing.h"

#include "reports/reportpage.h"

#include <QPainter>

namespace tivelmar {

void drawPage(QPainter &painter, const ReportPage &page, const QSizeF &pageSize, const QRectF &target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(target);
    painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageSize.width(), target.height() / pageSize.height());
    // Every state the page relies on is set here, so a device's own pen (a preview's light text
    // colour) never shows through.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    QGlyphRun glyphs;
    for (const ReportPage::Text &text : page.texts()) {
        glyphs.setRawFont(text.font);
        glyphs.setGlyphIndexes(text.glyphs);
        glyphs.setPositions(text.positions);
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
    }
    QPen pen(Qt::black);
    for (const ReportPage::Line &line : page.lines()) {
        pen.setWidthF(line.penWidth);
        painter.setPen(pen);
        painter.drawLine(line.line);
    }
    for (const ReportPage::Box &box : page.boxes()) {
        pen.setWidthF(box.penWidth);
        painter.setPen(pen);
        painter.drawRect(box.rect);
    }
    painter.restore();
}

} // namespace tivelmar
