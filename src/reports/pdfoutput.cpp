#include "reports/pdfoutput.h"

#include "reports/pagedrawing.h"
#include "reports/reporterror.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <sys/stat.h>

namespace tivelmar {

struct PdfOutput::Private {
    QString path;
    QSaveFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    QSizeF pageSize;
    int pages = 0;

    [[noreturn]] void fail(const QString &why) const
    {
        throw EReportError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, why));
    }
};

PdfOutput::PdfOutput(const QString &path, const QPageLayout &layout, const QSizeF &pageSize,
                     const QString &title)
    : d(std::make_unique<Private>())
{
    d->path = path;
    d->pageSize = pageSize;
    d->file.setFileName(path);
    const bool replacing = QFileInfo::exists(path);
    if (!d->file.open(QIODevice::WriteOnly))
        d->fail(d->file.errorString());
    // A report lists students' personal data: a new file is the user's alone. One that is
    // replaced keeps the access it was given.
    if (!replacing && ::fchmod(d->file.handle(), S_IRUSR | S_IWUSR) != 0)
        d->fail(QStringLiteral("its access could not be limited to its owner"));
    d->writer = std::make_unique<QPdfWriter>(&d->file);
    d->writer->setPageLayout(layout);
    d->writer->setResolution(600);
    d->writer->setCreator(QStringLiteral("Tivelmar"));
    d->writer->setTitle(title);
    if (!d->painter.begin(d->writer.get()))
        d->fail(QStringLiteral("the PDF could not be started"));
}

PdfOutput::~PdfOutput()
{
    if (d->painter.isActive())
        d->painter.end();
    d->writer.reset();
    d->file.cancelWriting(); // nothing of an unfinished file stays
}

void PdfOutput::addPage(const ReportPage &page)
{
    if (d->pages++ > 0 && !d->writer->newPage())
        d->fail(QStringLiteral("a new page could not be started"));
    drawPage(d->painter, page, d->pageSize, QRectF(0, 0, d->writer->width(), d->writer->height()));
}

void PdfOutput::commit()
{
    if (d->pages == 0)
        addPage(ReportPage());
    if (!d->painter.end())
        d->fail(QStringLiteral("the PDF could not be finished"));
    d->writer.reset();
    if (d->file.error() != QFileDevice::NoError)
        d->fail(d->file.errorString());
    if (!d->file.commit())
        d->fail(d->file.errorString());
}

} // namespace tivelmar
