#pragma once

#include "reports/reportpage.h"

#include <QSizeF>
#include <vector>

class QPrinter;

namespace tivelmar {

/// Which pages, how many copies and in which order a printer gets.
struct PrintRange {
    int copies = 1;
    bool collate = true;
    int fromPage = 0; ///< 1-based; 0 prints every page
    int toPage = 0;
};

/// The page numbers (from 0) in the order they go to the printer: copies and collation are
/// applied here, never left to the device, so that every printer gets the same.
std::vector<int> printOrder(int pageCount, const PrintRange &range);

/// Replays the pages on the printer (its page layout set to the report's) as one print job named
/// by the report's title, as the print queue shows it. Throws EReportError when the printer
/// cannot be started.
void printPages(const std::vector<ReportPage> &pages, const QSizeF &pageSize, QPrinter &printer,
                const PrintRange &range, const QString &title);

} // namespace tivelmar
