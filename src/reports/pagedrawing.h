#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace tivelmar {

class PageDevice;
class ReportPage;

/// The one routine that puts a laid-out page on a device: preview, printer and PDF file all
/// replay pages through it, so what is previewed is what is printed and written.
void drawPage(PageDevice &device, const ReportPage &page);

/// A page drawn with a painter (preview, printer). pageSize is the page in layout units; target
/// is where it goes in the painter's coordinates (the whole page of a printer, the page's place
/// in a preview).
void drawPage(QPainter &painter, const ReportPage &page, const QSizeF &pageSize, const QRectF &target);

} // namespace tivelmar
