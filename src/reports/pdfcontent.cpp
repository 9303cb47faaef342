#include "reports/pdfcontent.h"

#include "reports/pdffont.h"

#include <QPainterPath>
#include <QRawFont>
#include <QTransform>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tivelmar {

namespace {

// How far (in layout units, hundredths of a millimetre) a glyph may stand from where the font's
// widths put it before the file says where it goes: the layout's rounding of places to whole
// units stays within it, kerning does not.
constexpr double placeTolerance = 1.0;
// The most a glyph can take in a TJ array: its two bytes escaped, a shift, and the start of a
// new line of text.
constexpr size_t mostPerGlyph = 112;

// A number as the file writes it, at most two decimals, no trailing zeros; answers its end.
char *writeNumber(char *out, double value)
{
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        *out++ = '-';
        hundredths = -hundredths;
    }
    char digits[24];
    int length = 0;
    long long whole = hundredths / 100;
    do {
        digits[length++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (length > 0)
        *out++ = digits[--length];
    const int fraction = int(hundredths % 100);
    if (fraction != 0) {
        *out++ = '.';
        *out++ = char('0' + fraction / 10);
        if (fraction % 10 != 0)
            *out++ = char('0' + fraction % 10);
    }
    return out;
}

template <size_t N> char *writeText(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// A text string of the content in UTF-16 with its byte order mark, as hexadecimal digits.
void putTextString(std::string &into, const QString &text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    into += "<FEFF";
    for (const QChar c : text)
        for (const int shift : {12, 8, 4, 0})
            into += digits[(c.unicode() >> shift) & 0xf];
    into += '>';
}

const char *tagOf(const PdfContent::Tagged &tagged)
{
    switch (tagged.part) {
    case PagePart::Title:
        return tagged.heading ? "H1" : "P";
    case PagePart::ColumnHeader:
        return "TH";
    case PagePart::Row:
        return "TD";
    default:
        return "P";
    }
}

} // namespace

PdfContent::PdfContent(const QSizeF &pageSize, const QSizeF &mediaBox, FontFor fontFor, std::string bytes,
                       bool tableHead, bool titleSeen)
    : m_fontFor(std::move(fontFor))
    , m_bytes(std::move(bytes))
    , m_tableHead(tableHead)
    , m_titleSeen(titleSeen)
{
    // Memory kept from a page before is written over as it is: making it longer would clear it.
    if (m_bytes.size() < 64 * 1024)
        m_bytes.resize(64 * 1024);
    // Layout units with y going down, as the page was laid out; square line ends and bevelled
    // joins, as a painter's pen draws them.
    // std::to_chars, as no printf: the program runs under the desk's locale, and a Brazilian
    // LC_NUMERIC would write "0,028", which a PDF reader takes for two numbers.
    char transform[160];
    char *out = transform;
    const auto number = [&](double value, std::chars_format format, int precision) {
        out = std::to_chars(out, transform + sizeof transform, value, format, precision).ptr;
        *out++ = ' ';
    };
    number(mediaBox.width() / pageSize.width(), std::chars_format::general, 9);
    out = writeText(out, "0 0 ");
    number(-mediaBox.height() / pageSize.height(), std::chars_format::general, 9);
    out = writeText(out, "0 ");
    number(mediaBox.height(), std::chars_format::fixed, 6);
    out = writeText(out, "cm\n2 J 2 j\n");
    *out = '\0';
    put({}, transform);
}

char *PdfContent::room(size_t bytes)
{
    if (m_length + bytes > m_bytes.size())
        m_bytes.resize(std::max(m_bytes.size() * 2, m_length + bytes));
    return m_bytes.data() + m_length;
}

void PdfContent::put(std::initializer_list<double> numbers, const char *operation)
{
    const size_t length = std::strlen(operation);
    char *const start = room(numbers.size() * 32 + length);
    char *out = start;
    for (const double number : numbers) {
        if (out != start)
            *out++ = ' ';
        out = writeNumber(out, number);
    }
    std::memcpy(out, operation, length);
    m_length += size_t(out + length - start);
}

void PdfContent::putBytes(QByteArrayView bytes)
{
    std::memcpy(room(size_t(bytes.size())), bytes.data(), size_t(bytes.size()));
    m_length += size_t(bytes.size());
}

void PdfContent::beginPart(PagePart part)
{
    m_part = part;
    ++m_group;
    // The page's own heading and footer, and the column headings repeated on a later page, are
    // not part of the document's text: a reader skips them.
    m_inArtifact = part == PagePart::PageHeader || part == PagePart::PageFooter ||
                   (part == PagePart::ColumnHeader && !m_tableHead);
    if (m_inArtifact)
        putBytes(part == PagePart::PageFooter ? "/Artifact <</Type /Pagination /Subtype /Footer>> BDC\n"
                                              : "/Artifact <</Type /Pagination /Subtype /Header>> BDC\n");
}

void PdfContent::endPart()
{
    endTextObject();
    if (m_inArtifact)
        putBytes("EMC\n");
    m_inArtifact = false;
}

PdfFont &PdfContent::fontOf(const ReportPage &page, int font)
{
    if (m_fontsOf != &page) {
        m_fontsOf = &page;
        m_fonts.assign(page.fonts().size(), nullptr);
        m_tagged.reserve(page.texts().size());
    }
    PdfFont *&known = m_fonts.at(size_t(font));
    if (!known)
        known = &m_fontFor(page.fonts().at(size_t(font)));
    return *known;
}

bool PdfContent::readsAsDrawn(const ReportPage &page, const ReportPage::Text &text)
{
    // Every glyph is given its characters in its font's map, the first text it is drawn for
    // deciding; a text any of whose glyphs reads otherwise says what it reads as.
    bool asDrawn = text.plain;
    const QStringView characters(text.text);
    for (const ReportPage::Run &run : page.runs(text)) {
        PdfFont &font = fontOf(page, run.font);
        if (!font.embedded()) {
            asDrawn = false;
            continue;
        }
        const std::span<const quint32> glyphs = page.glyphs(run);
        const std::span<const ReportPage::Chars> chars = page.chars(run);
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (!font.standsFor(glyphs[i], characters.mid(chars[i].from, chars[i].count)))
                asDrawn = false;
    }
    return asDrawn;
}

void PdfContent::beginMarked(const char *tag, int mcid, const QString *actualText)
{
    if (mcid >= 0) {
        char *const start = room(48);
        char *out = start;
        *out++ = '/';
        const size_t length = std::strlen(tag);
        std::memcpy(out, tag, length);
        out += length;
        out = writeText(out, "<</MCID ");
        out = std::to_chars(out, out + 12, mcid).ptr;
        out = writeText(out, ">>BDC\n");
        m_length += size_t(out - start);
    }
    if (actualText) {
        // Readers take a text's own reading from a span only.
        std::string span = "/Span<</ActualText ";
        putTextString(span, *actualText);
        span += ">>BDC\n";
        putBytes(span);
    }
}

void PdfContent::drawText(const ReportPage &page, const ReportPage::Text &text)
{
    const std::span<const ReportPage::Run> runs = page.runs(text);
    const bool tagged = !m_inArtifact;
    Tagged tag{m_part, m_group, -1, false};
    if (tagged) {
        if (m_part == PagePart::Title && !m_titleSeen)
            tag.heading = m_titleSeen = true;
        if (!runs.empty())
            tag.mcid = m_nextMcid++;
        m_tagged.push_back(tag); // an empty cell is still a cell of its row
    }
    if (runs.empty())
        return;
    const bool asDrawn = readsAsDrawn(page, text);
    // The texts of a part share one text object, each marked within it; a text drawn partly as
    // shapes (which cannot be within a text object) is marked outside any.
    const bool allText = std::all_of(runs.begin(), runs.end(), [&](const ReportPage::Run &run) {
        return fontOf(page, run.font).embedded();
    });
    if (allText)
        beginTextObject();
    else
        endTextObject();
    const QString &reading = text.reading.isNull() ? text.text : text.reading;
    beginMarked(tagOf(tag), tagged ? tag.mcid : -1, asDrawn ? nullptr : &reading);
    for (const ReportPage::Run &run : runs)
        drawRun(page, run);
    if (!allText)
        endTextObject();
    if (!asDrawn)
        putBytes("EMC\n");
    if (tagged)
        putBytes("EMC\n");
}

void PdfContent::beginTextObject()
{
    if (m_inText)
        return;
    putBytes("BT\n");
    m_inText = true;
    m_lineStretch = 0; // no line yet: a text object starts with the identity matrix
}

void PdfContent::endTextObject()
{
    if (!m_inText)
        return;
    putBytes("ET\n");
    m_inText = false;
}

void PdfContent::drawRun(const ReportPage &page, const ReportPage::Run &run)
{
    const std::span<const quint32> glyphs = page.glyphs(run);
    const std::span<const QPointF> positions = page.positions(run);
    const size_t count = glyphs.size();
    if (count == 0)
        return;
    PdfFont &pdfFont = fontOf(page, run.font);
    const QRawFont &font = page.fonts().at(size_t(run.font));
    if (!pdfFont.embedded()) {
        endTextObject();
        drawShapes(font, glyphs, positions, run.stretch);
        return;
    }
    beginTextObject();
    const double size = font.pixelSize();
    // Layout units a thousandth of the font's size takes on the page, as the text is drawn.
    const double unitsPerWidth = size / 1000 * run.stretch;
    char *const start = room(count * mostPerGlyph + 128);
    char *out = start;
    if (&pdfFont != m_textFont || size != m_textSize) {
        // The text state outlives a text object: a font set once serves the page's later texts.
        m_textFont = &pdfFont;
        m_textSize = size;
        *out++ = '/';
        const QByteArray &name = pdfFont.resourceName();
        std::memcpy(out, name.constData(), size_t(name.size()));
        out += name.size();
        *out++ = ' ';
        out = writeNumber(out, size);
        out = writeText(out, " Tf\n");
    }
    bool inLine = false;
    bool inString = false;
    double pen = 0;
    double lineY = 0;
    for (size_t i = 0; i < count; ++i) {
        const quint32 glyph = glyphs[i];
        const QPointF &place = positions[i];
        const double width = pdfFont.use(glyph);
        const double shift = place.x() - pen;
        if (inLine && std::abs(place.y() - lineY) <= placeTolerance && shift > -size && shift < 2 * size) {
            if (std::abs(shift) > placeTolerance) {
                // A shift in a TJ array is in thousandths of the font size, taken off the pen.
                const double thousandths = std::round(-shift / unitsPerWidth * 100) / 100;
                if (inString)
                    *out++ = ')';
                inString = false;
                out = writeNumber(out, thousandths);
                pen -= thousandths * unitsPerWidth;
            }
        } else {
            // A new line of text, placed by its own text matrix (y flipped back up for the glyphs,
            // x narrowed for a text drawn narrower).
            if (inString)
                *out++ = ')';
            if (inLine)
                out = writeText(out, "]TJ\n");
            // Places as the file writes them, in hundredths: a move from one to the next is exact.
            const double x = std::round(place.x() * 100) / 100;
            const double y = std::round(place.y() * 100) / 100;
            if (m_lineStretch == 1 && run.stretch == 1) {
                // From the line before in the same text object, by a move: far shorter.
                out = writeNumber(out, x - m_lineX);
                *out++ = ' ';
                out = writeNumber(out, m_lineY - y);
                out = writeText(out, " Td[");
            } else {
                if (run.stretch == 1)
                    *out++ = '1';
                else
                    out = std::to_chars(out, out + 16, run.stretch, std::chars_format::fixed, 5).ptr;
                out = writeText(out, " 0 0 -1 ");
                out = writeNumber(out, x);
                *out++ = ' ';
                out = writeNumber(out, y);
                out = writeText(out, " Tm[");
            }
            m_lineX = x;
            m_lineY = y;
            m_lineStretch = run.stretch;
            inLine = true;
            inString = false;
            pen = place.x();
            lineY = place.y();
        }
        if (!inString)
            *out++ = '(';
        inString = true;
        for (const char byte : {char(glyph >> 8), char(glyph & 0xff)}) {
            switch (byte) {
            case '(':
            case ')':
            case '\\':
                *out++ = '\\';
                *out++ = byte;
                break;
            case '\r': // a bare carriage return would be read as a line feed
                out = writeText(out, "\\r");
                break;
            default:
                *out++ = byte;
            }
        }
        pen += width * unitsPerWidth;
    }
    if (inString)
        *out++ = ')';
    out = writeText(out, "]TJ\n");
    m_length += size_t(out - start);
}

void PdfContent::drawShapes(const QRawFont &font, std::span<const quint32> glyphs,
                            std::span<const QPointF> positions, qreal stretch)
{
    for (size_t i = 0; i < glyphs.size(); ++i) {
        QTransform place;
        place.translate(positions[i].x(), positions[i].y());
        place.scale(stretch, 1);
        const QPainterPath path = place.map(font.pathForGlyph(glyphs[i]));
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element element = path.elementAt(e);
            if (element.isMoveTo()) {
                put({element.x, element.y}, " m\n");
            } else if (element.isLineTo()) {
                put({element.x, element.y}, " l\n");
            } else if (element.isCurveTo() && e + 2 < path.elementCount()) {
                const QPainterPath::Element second = path.elementAt(++e);
                const QPainterPath::Element end = path.elementAt(++e);
                put({element.x, element.y, second.x, second.y, end.x, end.y}, " c\n");
            }
        }
        if (path.elementCount() > 0)
            put({}, "f\n");
    }
}

void PdfContent::usePen(qreal width)
{
    if (width == m_penWidth)
        return;
    m_penWidth = width;
    put({width}, " w\n");
}

void PdfContent::beginDecoration()
{
    endTextObject();
    if (!m_inArtifact)
        putBytes("/Artifact BMC\n");
}

void PdfContent::endDecoration()
{
    if (!m_inArtifact)
        putBytes("EMC\n");
}

void PdfContent::drawLine(const QLineF &line, qreal penWidth)
{
    beginDecoration();
    usePen(penWidth);
    put({line.x1(), line.y1()}, " m ");
    put({line.x2(), line.y2()}, " l S\n");
    endDecoration();
}

void PdfContent::drawBox(const QRectF &rect, qreal penWidth)
{
    beginDecoration();
    usePen(penWidth);
    put({rect.x(), rect.y(), rect.width(), rect.height()}, " re S\n");
    endDecoration();
}

} // namespace tivelmar
