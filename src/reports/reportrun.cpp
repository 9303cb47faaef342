/*
 * Takes one report from the output options to a PDF file, a preview or a printer. For a file,
 * writeReportPdf is handed the source and the progress callback; for the other two, a generator
 * makes all the pages before the preview opens or the printer is set up. Both routes use keepGoing
 * to show progress and notice a cancel.
 */
#include "reports/reportrun.h"

#include "reports/outputoptionsdialog.h"
#include "reports/pdfreport.h"
#include "reports/printoutput.h"
#include "reports/reportdatasource.h"
#include "reports/reportlayout.h"
#include "reports/reportpreviewdialog.h"
#include "reports/reportstatusdialog.h"
#include "reports/trvtableconnection.h"

#include <QApplication>
#include <QPrinter>

namespace tivelmar::ReportRun {

namespace {

QString titleOf(const ReportDefinition &report)
{
    return report.fullName.isEmpty() ? report.name : report.fullName;
}

// Keeps the program answering between pages; false once the user cancelled.
bool keepGoing(ReportStatusDialog &status, int made, int pages)
{
    status.setProgress(made, pages);
    // AllEvents includes user input, so a click on Cancel is delivered here and has set the flag
    // by the time the next line reads it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !status.cancelled();
}

} // namespace

void run(const ReportDefinition &report, TRvTableConnection &connection, QPointer<QWidget> *statusWindow)
{
    // Taken before the options dialog opens, as that would become the active window itself.
    QWidget *owner = QApplication::activeWindow();
    OutputOptionsDialog options(owner);
    if (options.exec() != QDialog::Accepted)
        return;
    const OutputChoice choice = options.choice();

    const std::unique_ptr<ReportDataSource> source = connection.makeSource();
    ReportStatusDialog status(titleOf(report), owner);
    status.showCentred();
    // A QPointer clears itself when status is destroyed on leaving this function, so the caller is
    // not left with a dangling pointer.
    if (statusWindow)
        *statusWindow = &status;
    QCoreApplication::processEvents();

    if (choice.destination == OutputChoice::Destination::File) {
        writeReportPdf(report, *source, choice.fileName,
                       [&](int made, int pages) { return keepGoing(status, made, pages); });
        return;
    }

    ReportGenerator generator(report, *source, QLocale());
    generator.start();
    std::vector<ReportPage> pages;
    pages.reserve(size_t(generator.pageCount()));
    while (!generator.atEnd()) {
        pages.push_back(generator.nextPage());
        if (!keepGoing(status, generator.pagesMade(), generator.pageCount()))
            return; // the generator restores the table as it goes
    }
    generator.finish();
    // hide() does not pass through reject(), so a finished run is not marked as cancelled.
    status.hide();

    if (choice.destination == OutputChoice::Destination::Preview) {
        // The preview takes the pages over, leaving none here to print; hence the return after it.
        ReportPreviewDialog preview(std::move(pages), generator.pageSize(), generator.pageLayout(),
                                    titleOf(report), owner);
        preview.exec();
        return;
    }
    QPrinter *printer = options.printer();
    printer->setPageLayout(generator.pageLayout());
    printer->setDuplex(choice.duplex);
    printPages(pages, generator.pageSize(), *printer,
               PrintRange{choice.copies, choice.collate, choice.fromPage, choice.toPage}, titleOf(report));
}

} // namespace tivelmar::ReportRun
