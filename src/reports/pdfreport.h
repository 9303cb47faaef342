#pragma once

#include <QString>
#include <functional>

namespace tivelmar {

class ReportDataSource;
struct ReportDefinition;

/// Called after each page with the pages made and the pages in all; false abandons the run.
using PageProgress = std::function<bool(int made, int pages)>;

/// Runs a report into a PDF file, streaming page by page (memory stays flat in the row count).
/// The file appears only when complete: an error (thrown) or an abandoned run leaves no file and
/// an existing file of that name as it was. Returns false when progress abandoned the run. The
/// source is restored before this returns or throws.
bool writeReportPdf(const ReportDefinition &report, ReportDataSource &source, const QString &path,
                    const PageProgress &progress = {});

} // namespace tivelmar
