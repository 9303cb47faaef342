#include "reports/pdfcontent.h"

#include "reports/pdffont.h"

#include <QPainterPath>
#include <QRawFont>
#include <cmath>
#include <cstdio>

namespace tivelmar {

namespace {
// How far (in layout units, hundredths of a millimetre) a glyph may stand from where the font's
// widths put it before the file says where it goes: the layout's rounding of places to whole
// units stays within it, kerning does not.
constexpr double placeTolerance = 1.0;
} // namespace

PdfContent::PdfContent(const QSizeF &pageSize, const QSizeF &mediaBox, FontFor fontFor)
    : m_fontFor(std::move(fontFor))
{
    m_bytes.reserve(64 * 1024);
    // Layout units with y going down, as the page was laid out; square line ends and bevelled
    // joins, as a painter's pen draws them.
    char transform[160];
    std::snprintf(transform, sizeof transform, "%.9g 0 0 %.9g 0 %.6f cm\n2 J 2 j\n",
                  mediaBox.width() / pageSize.width(), -mediaBox.height() / pageSize.height(),
                  mediaBox.height());
    m_bytes += transform;
}

void PdfContent::number(double value)
{
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        m_bytes += '-';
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
        m_bytes += digits[--length];
    const int fraction = int(hundredths % 100);
    if (fraction != 0) {
        m_bytes += '.';
        m_bytes += char('0' + fraction / 10);
        if (fraction % 10 != 0)
            m_bytes += char('0' + fraction % 10);
    }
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
    m_bytes += "BT /";
    m_bytes += pdfFont.resourceName().constData();
    m_bytes += ' ';
    number(size);
    m_bytes += " Tf\n";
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
                    m_bytes += ')';
                inString = false;
                number(thousandths);
                pen -= thousandths * unitsPerWidth;
            }
        } else {
            // A new line of text, placed by its own text matrix (y flipped back up for the glyphs).
            if (inString)
                m_bytes += ')';
            if (inLine)
                m_bytes += "]TJ\n";
            m_bytes += "1 0 0 -1 ";
            number(place.x());
            m_bytes += ' ';
            number(place.y());
            m_bytes += " Tm[";
            inLine = true;
            inString = false;
            pen = place.x();
            lineY = place.y();
        }
        if (!inString)
            m_bytes += '(';
        inString = true;
        for (const char byte : {char(glyph >> 8), char(glyph & 0xff)}) {
            switch (byte) {
            case '(':
            case ')':
            case '\\':
                m_bytes += '\\';
                m_bytes += byte;
                break;
            case '\r': // a bare carriage return would be read as a line feed
                m_bytes += "\\r";
                break;
            default:
                m_bytes += byte;
            }
        }
        pen += width * unitsPerWidth;
    }
    if (inString)
        m_bytes += ')';
    m_bytes += "]TJ\nET\n";
}

void PdfContent::drawShapes(const QRawFont &font, std::span<const quint32> glyphs,
                            std::span<const QPointF> positions)
{
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const QPainterPath path = font.pathForGlyph(glyphs[i]).translated(positions[i]);
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element element = path.elementAt(e);
            number(element.x);
            m_bytes += ' ';
            number(element.y);
            if (element.isMoveTo()) {
                m_bytes += " m\n";
            } else if (element.isLineTo()) {
                m_bytes += " l\n";
            } else if (element.isCurveTo()) {
                for (int c = 1; c <= 2 && e + 1 < path.elementCount(); ++c) {
                    const QPainterPath::Element control = path.elementAt(++e);
                    m_bytes += ' ';
                    number(control.x);
                    m_bytes += ' ';
                    number(control.y);
                }
                m_bytes += " c\n";
            } else {
                m_bytes += '\n';
            }
        }
        if (path.elementCount() > 0)
            m_bytes += "f\n";
    }
}

void PdfContent::usePen(qreal width)
{
    if (width == m_penWidth)
        return;
    m_penWidth = width;
    number(width);
    m_bytes += " w\n";
}

void PdfContent::drawLine(const QLineF &line, qreal penWidth)
{
    usePen(penWidth);
    number(line.x1());
    m_bytes += ' ';
    number(line.y1());
    m_bytes += " m ";
    number(line.x2());
    m_bytes += ' ';
    number(line.y2());
    m_bytes += " l S\n";
}

void PdfContent::drawBox(const QRectF &rect, qreal penWidth)
{
    usePen(penWidth);
    number(rect.x());
    m_bytes += ' ';
    number(rect.y());
    m_bytes += ' ';
    number(rect.width());
    m_bytes += ' ';
    number(rect.height());
    m_bytes += " re S\n";
}

} // namespace tivelmar
