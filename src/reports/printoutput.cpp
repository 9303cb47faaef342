/*
 * Prints finished report pages through a QPainter. printOrder() turns the range, copies and
 * collation into a flat list of page indexes, and printPages() draws that list page by page.
 */
#include "reports/printoutput.h"

#include "reports/pagedrawing.h"
#include "reports/reporterror.h"

#include <QPainter>
#include <QPrinter>

namespace tivelmar {

std::vector<int> printOrder(int pageCount, const PrintRange &range)
{
    const int from = range.fromPage > 0 ? std::min(range.fromPage, pageCount) : 1;
    const int to = range.toPage > 0 ? std::min(range.toPage, pageCount) : pageCount;
    std::vector<int> order;
    // The count needs its own test: with no pages and both ends set, from and to would both be 0
    // and page -1 would be listed.
    if (pageCount == 0 || from > to)
        return order;
    const int copies = std::max(1, range.copies);
    // Pages 2 to 3 in two copies give 1, 2, 1, 2 collated and 1, 1, 2, 2 otherwise.
    if (range.collate) {
        for (int copy = 0; copy < copies; ++copy)
            for (int page = from; page <= to; ++page)
                order.push_back(page - 1);
    } else {
        for (int page = from; page <= to; ++page)
            for (int copy = 0; copy < copies; ++copy)
                order.push_back(page - 1);
    }
    return order;
}

void printPages(const std::vector<ReportPage> &pages, const QSizeF &pageSize, QPrinter &printer,
                const PrintRange &range, const QString &title)
{
    printer.setDocName(title);
    // The order already repeats the pages, so a higher count would multiply the copies.
    printer.setCopyCount(1);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("The printer %1 cannot be started").arg(printer.printerName()));
    bool firstPage = true;
    for (const int page : printOrder(int(pages.size()), range)) {
        // begin() has already opened the first page.
        if (!firstPage)
            printer.newPage();
        firstPage = false;
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        drawPage(painter, pages.at(size_t(page)), pageSize, QRectF(QPointF(0, 0), paper.size()));
    }
    painter.end();
}

} // namespace tivelmar
