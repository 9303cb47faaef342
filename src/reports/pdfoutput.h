#pragma once

#include "reports/reportpage.h"

#include <QPageLayout>
#include <QSizeF>
#include <memory>

namespace tivelmar {

/// A PDF file written page by page under a temporary name beside the file, and put in its place
/// by commit(). The file is tagged, in Brazilian Portuguese: its structure holds the title's
/// heading, the rows as a table under the first page's column headings, and the summary; what
/// each page adds to it is made on a thread of its own while the next pages are laid out, and
/// memory stays flat in the rows. Going without commit() (an error, a cancelled run) removes the
/// temporary file and leaves an existing file of that name untouched.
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
