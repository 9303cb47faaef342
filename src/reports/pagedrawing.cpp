#include "reports/pagedrawing.h"

#include "reports/reportpage.h"

#include <QPainter>

namespace tivelmar {

namespace {

template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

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
    const QPen textPen(Qt::black);
    QPen linePen(Qt::black);
    painter.setPen(textPen);
    painter.setBrush(Qt::NoBrush);
    const auto withPen = [&](qreal width, const auto &draw) {
        linePen.setWidthF(width);
        painter.setPen(linePen);
        draw();
        painter.setPen(textPen);
    };
    for (const ReportPage::Item &item : page.items())
        std::visit(Overloaded{
                       [&](const ReportPage::Text &text) { painter.drawGlyphRun(text.origin, text.glyphs); },
                       [&](const ReportPage::Line &line) {
                           withPen(line.penWidth, [&] { painter.drawLine(line.line); });
                       },
                       [&](const ReportPage::Box &box) {
                           withPen(box.penWidth, [&] { painter.drawRect(box.rect); });
                       },
                   },
                   item);
    painter.restore();
}

} // namespace tivelmar
