/*
 * Turns report pages into the numbered objects of a PDF file. The constructor reserves the numbers
 * of the catalog, the page tree and the shared resources, so that a page can refer to them long
 * before they are written. addPage() draws a page into a content stream, passes the bytes and
 * tagged texts to the structure, whose thread deflates and writes them, and writes the page object
 * itself. commit() then writes what depends on all the pages, and must come once, after the last
 * addPage().
 */
#include "reports/pdfoutput.h"

#include "reports/pagedrawing.h"
#include "reports/pdfcontent.h"
#include "reports/pdffile.h"
#include "reports/pdffont.h"
#include "reports/pdfstructure.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace tivelmar {

namespace {

// A text string of the file: plain when it is printable ASCII, else UTF-16 with its byte order mark.
QByteArray textString(const QString &text)
{
    // Control characters and DEL fail this test and take the UTF-16 form too; an empty text passes
    // it and becomes "()".
    const bool plain =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u' ' && c < u'\x7f'; });
    if (!plain) {
        QByteArray hex = "<FEFF";
        // One QChar is one UTF-16 unit, so a character beyond 16 bits comes out as its surrogate
        // pair. "São" gives <FEFF005300E3006F>.
        for (const QChar c : text)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + '>';
    }
    QByteArray literal = "(";
    for (const QChar c : text) {
        // Unescaped, these would nest, end or alter the literal: a(b is written as (a\(b).
        if (c == u'(' || c == u')' || c == u'\\')
            literal += '\\';
        literal += char(c.unicode());
    }
    return literal + ')';
}

QByteArray dateString(const QDateTime &when)
{
    // In minutes. The sign is written apart and both parts use the absolute value: -10800 seconds
    // give -180, hence -03'00' after the local time.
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

// Members are destroyed in reverse order: the structure goes first and ends its thread while the
// file it writes into still exists, which matters when a run is abandoned without commit().
struct PdfOutput::Private {
    explicit Private(const QString &path)
        : file(path)
    {}

    // Looks for the very same raw font first, then for its face by key, and makes a PdfFont only
    // for a new face. The reference stays valid as the lists grow, because each PdfFont is held by
    // pointer.
    PdfFont &fontFor(const QRawFont &font)
    {
        // A font at another size is the same face: one subset serves every size.
        for (const auto &[raw, known] : sizes)
            if (raw == font)
                return *known;
        const QByteArray key = PdfFont::faceKey(font);
        auto face =
            std::find_if(fonts.begin(), fonts.end(), [&](const auto &known) { return known.first == key; });
        if (face == fonts.end()) {
            // Resource numbers start at 1. The iterator is taken again below because growing the
            // vector may invalidate it.
            fonts.emplace_back(key, std::make_unique<PdfFont>(font, int(fonts.size()) + 1, file));
            face = fonts.end() - 1;
        }
        sizes.emplace_back(font, face->second.get());
        return *face->second;
    }

    PdfFile file;
    QSizeF pageSize;
    QSizeF mediaBox;
    QString title;
    int catalog = 0;
    int pageTree = 0;
    int resources = 0;
    std::vector<int> pages;
    std::vector<std::pair<QByteArray, std::unique_ptr<PdfFont>>> fonts; // by face
    std::vector<std::pair<QRawFont, PdfFont *>> sizes;                  // each raw font met, its face
    std::string spent;                       // a page's content memory, to fill again
    std::unique_ptr<PdfStructure> structure; // after the file, which it writes into
    bool titleSeen = false;
};

PdfOutput::PdfOutput(const QString &path, const QPageLayout &layout, const QSizeF &pageSize,
                     const QString &title)
    : d(std::make_unique<Private>(path))
{
    d->pageSize = pageSize;
    // Whole points, such as 595 by 842 for A4 upright.
    d->mediaBox = layout.fullRectPoints().size();
    d->title = title;
    d->catalog = d->file.reserve();
    d->pageTree = d->file.reserve();
    d->resources = d->file.reserve();
    d->structure = std::make_unique<PdfStructure>(d->file);
}

PdfOutput::~PdfOutput() = default;

void PdfOutput::addPage(const ReportPage &page)
{
    // The table's header is the column headings of the first page; later pages repeat them.
    PdfContent content(
        d->pageSize, d->mediaBox, [this](const QRawFont &font) -> PdfFont & { return d->fontFor(font); },
        std::move(d->spent), d->pages.empty(), d->titleSeen);
    drawPage(content, page);
    const int contents = d->file.reserve();
    const int pageObject = d->file.reserve();
    const std::vector<PdfContent::Tagged> &tagged = content.tagged();
    // Updated only after drawing: the content was given the state left by the pages before this
    // one.
    d->titleSeen =
        d->titleSeen || std::any_of(tagged.begin(), tagged.end(), [](const auto &t) { return t.heading; });
    // The content is deflated while the next pages are laid out.
    const size_t length = content.length();
    // Waits when too many pages are queued, and throws here if the structure's thread failed on an
    // earlier page. The length is read in a statement of its own because the order in which
    // arguments are evaluated is not fixed.
    const int key = d->structure->addPage(tagged, pageObject, contents, content.takeBytes(), length);
    d->spent = d->structure->spareMemory();
    QByteArray structure;
    // A page without tagged texts has key -1 and gets no entry, as the parent tree holds nothing
    // for it.
    if (key >= 0)
        structure = " /StructParents " + QByteArray::number(key);
    d->file.writeObject(pageObject, "<< /Type /Page /Parent " + reference(d->pageTree) + " /MediaBox [0 0 " +
                                        QByteArray::number(d->mediaBox.width()) + ' ' +
                                        QByteArray::number(d->mediaBox.height()) + "] /Resources " +
                                        reference(d->resources) + " /Contents " + reference(contents) +
                                        structure + " /Tabs /S >>");
    d->pages.push_back(pageObject);
}

void PdfOutput::commit()
{
    // A report without pages still gives a file with one page, made from an empty ReportPage.
    if (d->pages.empty())
        addPage(ReportPage());
    QByteArray fonts;
    // Written only now, when no page can ask for a font any more. A font that is not embedded is
    // left out of the resources.
    for (const auto &[face, font] : d->fonts) {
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
    // Ends the structure's thread and rethrows its failure, so nothing is still being written when
    // the file is finished below.
    d->structure->finish();
    // The reports are written in Brazilian Portuguese, whatever the desk's locale.
    d->file.writeObject(d->catalog, "<< /Type /Catalog /Pages " + reference(d->pageTree) +
                                        " /StructTreeRoot " + reference(d->structure->root()) +
                                        " /MarkInfo << /Marked true >> /Lang (pt-BR)"
                                        " /ViewerPreferences << /DisplayDocTitle true >> >>");
    const int info = d->file.reserve();
    const QByteArray now = dateString(QDateTime::currentDateTime());
    d->file.writeObject(info, "<< /Title " + textString(d->title) +
                                  " /Creator (Tivelmar) /Producer (Tivelmar) /CreationDate " + now + " >>");
    d->file.finish(d->catalog, info);
}

} // namespace tivelmar
