#include "reports/pagedrawing.h"

#include "reports/painterdevice.h"
#include "reports/reportpage.h"

namespace tivelmar {

void drawPage(PageDevice &device, const ReportPage &page)
{
    for (const ReportPage::Text &text : page.texts())
        device.drawGlyphs(text.font, text.glyphs, text.positions);
    for (const ReportPage::Line &line : page.lines())
        device.drawLine(line.line, line.penWidth);
    for (const ReportPage::Box &box : page.boxes())
        device.drawBox(box.rect, box.penWidth);
}

void drawPage(QPainter &painter, const ReportPage &page, const QSizeF &pageSize, const QRectF &target)
{
    PainterDevice device(painter, pageSize, target);
    drawPage(device, page);
}

} // namespace tivelmar
