/*
 * Replays a laid-out page into a PageDevice, part by part; the painter overload wraps its painter
 * in a PainterDevice and runs the same loop.
 */
#include "reports/pagedrawing.h"

#include "reports/painterdevice.h"
#include "reports/reportpage.h"

namespace tivelmar {

void drawPage(PageDevice &device, const ReportPage &page)
{
    for (size_t part = 0; part < page.parts().size(); ++part) {
        device.beginPart(page.parts()[part].kind);
        for (const ReportPage::Text &text : page.texts(part))
            device.drawText(page, text);
        for (const ReportPage::Line &line : page.lines(part))
            device.drawLine(line.line, line.penWidth);
        for (const ReportPage::Box &box : page.boxes(part))
            device.drawBox(box.rect, box.penWidth);
        device.endPart();
    }
}

void drawPage(QPainter &painter, const ReportPage &page, const QSizeF &pageSize, const QRectF &target)
{
    // Unstretched glyphs wait in the device until its destructor draws them and restores the
    // painter, so the page is complete only on return.
    PainterDevice device(painter, pageSize, target);
    drawPage(device, page);
}

} // namespace tivelmar
