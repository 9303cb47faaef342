#pragma once

#include "reports/reportpage.h"

#include <QPageLayout>
#include <QSizeF>
#include <memory>

namespace tivelmar {

/// A PDF file written page by page under a temporary name beside the file, and put in its place
/// by commit(). Going without commit() (an error, a cancelled run) removes the temporary file and
/// leaves an existing file of that name untouched.
class PdfOutput {
public:
    /// Throws EReportError when the file cannot be made (a folder that does not exist, no right to write).
    PdfOutput(const QString &path, const QPageLayout &layout, const QSizeF &pageSize, const QString &title);
    ~PdfOutput();
    PdfOutput(const PdfOutput &) = delete;
    PdfOutput &operator=(const PdfOutput &) = delete;

    void addPage(const ReportPage &page);
    /// Finishes the file and renames it; throws EReportError when that fails.
    void commit();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tivelmar
