#include "reports/pdfcontent.h"

#include "reports/pdffont.h"

#include <QPainterPath>
#include <QRawFont>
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
constexpr size_t mostPerGlyph = 96;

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

} // namespace

PdfContent::PdfContent(const QSizeF &pageSize, const QSizeF &mediaBox, FontFor fontFor, std::string bytes)
    : m_fontFor(std::move(fontFor))
    , m_bytes(std::move(bytes))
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

void PdfContent::drawGlyphs(const QRawFont &font, std::span<const quint32> glyphs,
                            std::span<const QPointF> positions)
{
    const size_t count = std::min(glyphs.size(), positions.size());
    if (count == 0)
        return;
    PdfFont &pdfFont = m_fontFor(font);
    if (!pdfFont.embedded()) {
        drawShapes(font, glyphs.first(count), positions.first(count));
        return;
    }
    const double size = font.pixelSize();
    const double unitsPerWidth = size / 1000;
    char *const start = room(count * mostPerGlyph + 64);
    char *out = start;
    out = writeText(out, "BT /");
    const QByteArray &name = pdfFont.resourceName();
    std::memcpy(out, name.constData(), size_t(name.size()));
    out += name.size();
    *out++ = ' ';
    out = writeNumber(out, size);
    out = writeText(out, " Tf\n");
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
            // A new line of text, placed by its own text matrix (y flipped back up for the glyphs).
            if (inString)
                *out++ = ')';
            if (inLine)
                out = writeText(out, "]TJ\n");
            out = writeText(out, "1 0 0 -1 ");
            out = writeNumber(out, place.x());
            *out++ = ' ';
            out = writeNumber(out, place.y());
            out = writeText(out, " Tm[");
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
    out = writeText(out, "]TJ\nET\n");
    m_length += size_t(out - start);
}

void PdfContent::drawShapes(const QRawFont &font, std::span<const quint32> glyphs,
                            std::span<const QPointF> positions)
{
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const QPainterPath path = font.pathForGlyph(glyphs[i]).translated(positions[i]);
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

void PdfContent::drawLine(const QLineF &line, qreal penWidth)
{
    usePen(penWidth);
    put({line.x1(), line.y1()}, " m ");
    put({line.x2(), line.y2()}, " l S\n");
}

void PdfContent::drawBox(const QRectF &rect, qreal penWidth)
{
    usePen(penWidth);
    put({rect.x(), rect.y(), rect.width(), rect.height()}, " re S\n");
}

} // namespace tivelmar
