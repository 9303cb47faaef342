#include "reports/pdfreport.h"

#include "reports/pdfoutput.h"
#include "reports/reportlayout.h"

namespace tivelmar {

bool writeReportPdf(const ReportDefinition &report, ReportDataSource &source, const QString &path,
                    const PageProgress &progress)
{
    ReportGenerator generator(report, source, QLocale());
    // The file is made before any row is read, so an unwritable path fails at once.
    PdfOutput output(path, generator.pageLayout(), generator.pageSize(),
                     report.fullName.isEmpty() ? report.name : report.fullName);
    generator.start();
    while (!generator.atEnd()) {
        output.addPage(generator.nextPage());
        if (progress && !progress(generator.pagesMade(), generator.pageCount()))
            return false;
    }
    generator.finish();
    output.commit();
    return true;
}

} // namespace tivelmar
