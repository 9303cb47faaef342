#include "reports/pdfoutput.h"

#include "reports/pagedrawing.h"
#include "reports/pdfcontent.h"
#include "reports/pdffile.h"
#include "reports/pdffont.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <charconv>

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
        // A font at another size is the same face: one subset serves every size.
        for (const auto &[raw, known] : sizes)
            if (raw == font)
                return *known;
        const QByteArray key = PdfFont::faceKey(font);
        auto face =
            std::find_if(fonts.begin(), fonts.end(), [&](const auto &known) { return known.first == key; });
        if (face == fonts.end()) {
            fonts.emplace_back(key, std::make_unique<PdfFont>(font, int(fonts.size()) + 1, file));
            face = fonts.end() - 1;
        }
        sizes.emplace_back(font, face->second.get());
        return *face->second;
    }

    void tagPage(const std::vector<PdfContent::Tagged> &tagged, int page);
    int element(const char *type, int parent, int page, int mcid, const char *more);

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
    std::string spent; // a page's content memory, to fill again

    // The structure: the document holds the title's headings and paragraphs, the table (its
    // header, then a body of rows for each page) and the summary's paragraphs. Only what a page
    // adds to them is kept, so memory stays flat in the rows.
    int structRoot = 0;
    int document = 0;
    int table = 0;
    QByteArray beforeTable; // the document's children, as references
    QByteArray afterTable;
    QByteArray tableKids;
    QByteArray parentTree; // the number tree's pairs: a page's key, its array of elements
    int taggedPages = 0;
    bool titleSeen = false;
    std::string scratch; // an element being written
};

namespace {

// Appends a number, or a reference to an object and a blank: written by the thousand, so
// without a string of their own.
template <typename Bytes> void appendNumber(Bytes &into, int number)
{
    char digits[16];
    into.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
}

template <typename Bytes> void appendReference(Bytes &into, int number)
{
    appendNumber(into, number);
    into.append(" 0 R ");
}

} // namespace

int PdfOutput::Private::element(const char *type, int parent, int page, int mcid, const char *more)
{
    const int number = file.reservePacked();
    scratch.clear();
    // A reference ends with R, which the next key's slash delimits.
    scratch.append("<</S/").append(type).append("/P ");
    appendNumber(scratch, parent);
    scratch.append(" 0 R");
    if (mcid >= 0) {
        scratch.append("/Pg ");
        appendNumber(scratch, page);
        scratch.append(" 0 R/K ");
        appendNumber(scratch, mcid);
    }
    scratch.append(more).append(">>");
    file.writePacked(number, scratch);
    return number;
}

void PdfOutput::Private::tagPage(const std::vector<PdfContent::Tagged> &tagged, int page)
{
    std::vector<int> byMcid; // each marked content's element, for the parent tree
    const auto note = [&](int mcid, int number) {
        if (mcid < 0)
            return;
        if (size_t(mcid) >= byMcid.size())
            byMcid.resize(size_t(mcid) + 1, 0);
        byMcid[size_t(mcid)] = number;
    };
    int body = 0;
    QByteArray bodyRows;
    std::string cells;
    for (size_t at = 0; at < tagged.size();) {
        const PdfContent::Tagged &first = tagged[at];
        size_t end = at;
        while (end < tagged.size() && tagged[end].group == first.group)
            ++end;
        if (first.part == PagePart::ColumnHeader || first.part == PagePart::Row) {
            // A row of cells: the header's under the table's head, the others under the page's body.
            const bool header = first.part == PagePart::ColumnHeader;
            int parent = 0;
            if (header) {
                parent = file.reservePacked();
                appendReference(tableKids, parent);
            } else {
                if (body == 0) {
                    body = file.reservePacked();
                    appendReference(tableKids, body);
                }
                parent = body;
            }
            const int row = file.reservePacked();
            cells = "<</S/TR/P ";
            appendReference(cells, parent);
            cells += "/K [";
            for (size_t i = at; i < end; ++i) {
                const int cell = element(header ? "TH" : "TD", row, page, tagged[i].mcid,
                                         header ? "/A <</O/Table/Scope/Column>>" : "");
                note(tagged[i].mcid, cell);
                appendReference(cells, cell);
            }
            cells += "]>>";
            file.writePacked(row, cells);
            if (header) {
                std::string head = "<</S/THead/P ";
                appendReference(head, table);
                head += "/K ";
                appendReference(head, row);
                head += ">>";
                file.writePacked(parent, head);
            } else {
                appendReference(bodyRows, row);
            }
        } else {
            for (size_t i = at; i < end; ++i) {
                const int paragraph =
                    element(tagged[i].heading ? "H1" : "P", document, page, tagged[i].mcid, "");
                note(tagged[i].mcid, paragraph);
                appendReference(first.part == PagePart::Summary ? afterTable : beforeTable, paragraph);
            }
        }
        at = end;
    }
    if (body != 0) {
        std::string value = "<</S/TBody/P ";
        appendReference(value, table);
        value += "/K [";
        value.append(bodyRows.constData(), size_t(bodyRows.size()));
        value += "]>>";
        file.writePacked(body, value);
    }
    std::string parents = "[";
    for (const int number : byMcid) {
        if (number)
            appendReference(parents, number);
        else
            parents += "null ";
    }
    parents += ']';
    const int array = file.reservePacked();
    file.writePacked(array, parents);
    parentTree += QByteArray::number(taggedPages) + ' ' + reference(array) + ' ';
}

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
    d->structRoot = d->file.reserve();
    d->document = d->file.reserve();
    d->table = d->file.reserve();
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
    QByteArray structure;
    if (!tagged.empty())
        structure = " /StructParents " + QByteArray::number(d->taggedPages);
    // The page goes first, so that its content is deflated while the next page is laid out.
    d->file.writeObject(pageObject, "<< /Type /Page /Parent " + reference(d->pageTree) + " /MediaBox [0 0 " +
                                        QByteArray::number(d->mediaBox.width()) + ' ' +
                                        QByteArray::number(d->mediaBox.height()) + "] /Resources " +
                                        reference(d->resources) + " /Contents " + reference(contents) +
                                        structure + " /Tabs /S >>");
    const size_t length = content.length();
    d->spent = d->file.writeStreamAside(contents, {}, content.takeBytes(), length);
    d->pages.push_back(pageObject);
    if (!tagged.empty()) {
        d->titleSeen = d->titleSeen ||
                       std::any_of(tagged.begin(), tagged.end(), [](const auto &t) { return t.heading; });
        d->tagPage(tagged, pageObject);
        ++d->taggedPages;
    }
}

void PdfOutput::commit()
{
    if (d->pages.empty())
        addPage(ReportPage());
    QByteArray fonts;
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
    // The structure's top: the document, with the table between the title and the summary.
    QByteArray documentKids = d->beforeTable;
    if (!d->tableKids.isEmpty()) {
        d->file.writeObject(d->table,
                            "<< /S /Table /P " + reference(d->document) + " /K [" + d->tableKids + "] >>");
        documentKids += reference(d->table) + ' ';
    } else {
        d->file.writeObject(d->table,
                            "<< /S /Table /P " + reference(d->document) + " >>"); // never referred to
    }
    documentKids += d->afterTable;
    d->file.writeObject(d->document,
                        "<< /S /Document /P " + reference(d->structRoot) + " /K [" + documentKids + "] >>");
    const int parentTree = d->file.reserve();
    d->file.writeObject(parentTree, "<< /Nums [" + d->parentTree + "] >>");
    d->file.writeObject(d->structRoot, "<< /Type /StructTreeRoot /K " + reference(d->document) +
                                           " /ParentTree " + reference(parentTree) + " /ParentTreeNextKey " +
                                           QByteArray::number(d->taggedPages) + " >>");
    // The reports are written in Brazilian Portuguese, whatever the desk's locale.
    d->file.writeObject(d->catalog, "<< /Type /Catalog /Pages " + reference(d->pageTree) +
                                        " /StructTreeRoot " + reference(d->structRoot) +
                                        " /MarkInfo << /Marked true >> /Lang (pt-BR)"
                                        " /ViewerPreferences << /DisplayDocTitle true >> >>");
    const int info = d->file.reserve();
    const QByteArray now = dateString(QDateTime::currentDateTime());
    d->file.writeObject(info, "<< /Title " + textString(d->title) +
                                  " /Creator (Tivelmar) /Producer (Tivelmar) /CreationDate " + now + " >>");
    d->file.finish(d->catalog, info);
}

} // namespace tivelmar
