#include "reports/pdfoutput.h"

#include "reports/pagedrawing.h"
#include "reports/pdfcontent.h"
#include "reports/pdffile.h"
#include "reports/pdffont.h"

#include <QDateTime>
#include <QTimeZone>

namespace tivelmar {

namespace {

// A text string of the file: plain when it is printable ASCII, else UTF-16 with its byte order mark.
QByteArray textString(const QString &text)
{
    const bool plain =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u' ' && c < u'\x7f'; });
    if (!plain) {
        QByteArray hex = "<FEFF";
        for (const QChar c : text)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + '>';
    }
    QByteArray literal = "(";
    for (const QChar c : text) {
        if (c == u'(' || c == u')' || c == u'\\')
            literal += '\\';
        literal += char(c.unicode());
    }
    return literal + ')';
}

QByteArray dateString(const QDateTime &when)
{
    const int offset = when.offsetFromUtc() / 60;
    return "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (offset < 0 ? '-' : '+') +
           QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\'' +
           QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + "')";
}

QByteArray reference(int number)
{
    return QByteArray::number(number) + " 0 R";
}

} // namespace

struct PdfOutput::Private {
    explicit Private(const QString &path)
        : file(path)
    {}

    PdfFont &fontFor(const QRawFont &font)
    {
        for (const std::unique_ptr<PdfFont> &known : fonts)
            if (known->rawFont() == font)
                return *known;
        return *fonts.emplace_back(std::make_unique<PdfFont>(font, int(fonts.size()) + 1, file));
    }

    PdfFile file;
    QSizeF pageSize;
    QSizeF mediaBox;
    QString title;
    int catalog = 0;
    int pageTree = 0;
    int resources = 0;
    std::vector<int> pages;
    std::vector<std::unique_ptr<PdfFont>> fonts;
    std::string spent; // a page's content memory, to fill again
};

PdfOutput::PdfOutput(const QString &path, const QPageLayout &layout, const QSizeF &pageSize,
                     const QString &title)
    : d(std::make_unique<Private>(path))
{
    d->pageSize = pageSize;
    d->mediaBox = layout.fullRectPoints().size();
    d->title = title;
    d->catalog = d->file.reserve();
    d->pageTree = d->file.reserve();
    d->resources = d->file.reserve();
}

PdfOutput::~PdfOutput() = default;

void PdfOutput::addPage(const ReportPage &page)
{
    PdfContent content(
        d->pageSize, d->mediaBox, [this](const QRawFont &font) -> PdfFont & { return d->fontFor(font); },
        std::move(d->spent));
    drawPage(content, page);
    const int contents = d->file.reserve();
    const int pageObject = d->file.reserve();
    // The page goes first, so that its content is deflated while the next page is laid out.
    d->file.writeObject(pageObject, "<< /Type /Page /Parent " + reference(d->pageTree) + " /MediaBox [0 0 " +
                                        QByteArray::number(d->mediaBox.width()) + ' ' +
                                        QByteArray::number(d->mediaBox.height()) + "] /Resources " +
                                        reference(d->resources) + " /Contents " + reference(contents) +
                                        " >>");
    const size_t length = content.length();
    d->spent = d->file.writeStreamAside(contents, {}, content.takeBytes(), length);
    d->pages.push_back(pageObject);
}

void PdfOutput::commit()
{
    if (d->pages.empty())
        addPage(ReportPage());
    QByteArray fonts;
    for (const std::unique_ptr<PdfFont> &font : d->fonts) {
        font->write(d->file);
        if (font->embedded())
            fonts += " /" + font->resourceName() + ' ' + reference(font->objectNumber());
    }
    d->file.writeObject(d->resources, "<< /ProcSet [/PDF /Text] /Font <<" + fonts + " >> >>");
    QByteArray kids;
    for (const int page : d->pages)
        kids += reference(page) + ' ';
    d->file.writeObject(d->pageTree, "<< /Type /Pages /Count " +
                                         QByteArray::number(qsizetype(d->pages.size())) + " /Kids [" + kids +
                                         "] >>");
    d->file.writeObject(d->catalog, "<< /Type /Catalog /Pages " + reference(d->pageTree) + " >>");
    const int info = d->file.reserve();
    const QByteArray now = dateString(QDateTime::currentDateTime());
    d->file.writeObject(info, "<< /Title " + textString(d->title) +
                                  " /Creator (Tivelmar) /Producer (Tivelmar) /CreationDate " + now + " >>");
    d->file.finish(d->catalog, info);
}

} // namespace tivelmar
