#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace tivelmar {

class ReportPage;

/// The one routine that puts a laid-out page on a device: preview, printer and PDF all replay
/// pages through it. pageSize is the page in layout units; target is where it goes in the
/// painter's coordinates (the whole page of a printer or PDF, the page's place in a preview).
void drawPage(QPainter &painter, const ReportPage &page, const QSizeF &pageSize, const QRectF &target);

} // namespace tivelmar
