#include "reports/pdffont.h"

#include "reports/fontsubset.h"
#include "reports/pdffile.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace tivelmar {

namespace {

qint16 readSigned16(const QByteArray &table, qsizetype at)
{
    return at + 2 <= table.size() ? qFromBigEndian<qint16>(table.constData() + at) : 0;
}

quint16 read16(const QByteArray &table, qsizetype at)
{
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// A number as the file writes it: at most two decimals, no trailing zeros.
QByteArray number(double value)
{
    return QByteArray::number(std::round(value * 100) / 100, 'g', 12);
}

} // namespace

PdfFont::PdfFont(const QRawFont &font, int index, PdfFile &file)
    : m_font(font)
    , m_embedded(!font.fontTable("glyf").isEmpty() && !font.fontTable("loca").isEmpty())
    , m_resourceName("F" + QByteArray::number(index))
{
    // Widths come from the face's own metrics, the same at every size it is drawn at.
    const QByteArray head = font.fontTable("head");
    m_perEm = std::max<quint16>(16, read16(head, 18));
    m_advances = font.fontTable("hmtx");
    m_metricCount = std::min<int>(read16(font.fontTable("hhea"), 34), int(m_advances.size() / 4));
    // Six capitals that tell this subset from another of the same font.
    for (int i = 0, rest = index; i < 6; ++i, rest /= 26)
        m_subsetTag.prepend(char('A' + rest % 26));
    m_subsetTag = "TV" + m_subsetTag.right(4);
    if (!m_embedded)
        return;
    m_type0 = file.reserve();
    m_cidFont = file.reserve();
    m_descriptor = file.reserve();
    m_fontFile = file.reserve();
    m_toUnicode = file.reserve();
}

QByteArray PdfFont::faceKey(const QRawFont &font)
{
    // The head table holds the face's check sum and dates: two faces of one family and style
    // (a regular installed twice in two versions) still differ.
    return (font.familyName() + QLatin1Char('\n') + font.styleName()).toUtf8() + '\n' +
           QByteArray::number(font.weight()) + QByteArray::number(int(font.style())) + font.fontTable("head");
}

double PdfFont::useFirst(quint32 glyph)
{
    if (glyph >= m_widths.size())
        m_widths.resize(glyph + 1, -1);
    double &width = m_widths[glyph];
    if (width < 0) {
        if (m_metricCount > 0) {
            const int metric = std::min(int(glyph), m_metricCount - 1);
            width = read16(m_advances, qsizetype(metric) * 4) * 1000 / m_perEm;
        } else {
            QPointF advance;
            m_font.advancesForGlyphIndexes(&glyph, &advance, 1);
            width = advance.x() / m_font.pixelSize() * 1000;
        }
        // Whole thousandths, as the widths array writes them (and as readers that place words by
        // the widths expect); the content shifts a glyph where the rounding has added up.
        width = std::round(width);
    }
    return width;
}

bool PdfFont::standsForFirst(quint32 glyph, QStringView characters)
{
    // The missing glyph and a glyph of no character of its own read as nothing by themselves.
    if (glyph == 0 || characters.isEmpty())
        return false;
    if (glyph >= m_single.size())
        m_single.resize(glyph + 1, 0);
    char16_t &single = m_single[glyph];
    if (single == 0) {
        // The first text a glyph is drawn for gives it its characters in the map.
        if (characters.size() == 1 && characters.front().unicode() != manyCharacters &&
            !characters.front().isSurrogate()) {
            single = characters.front().unicode();
        } else {
            single = manyCharacters;
            m_characters.insert(glyph, characters.toString());
        }
        return true;
    }
    return single == manyCharacters && m_characters.value(glyph) == characters;
}

QByteArray PdfFont::baseName() const
{
    QByteArray name;
    const QString full = m_font.familyName() + QLatin1Char('-') + m_font.styleName();
    for (const QChar c : full)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name.append(char(c.unicode()));
    return m_subsetTag + '+' + (name.isEmpty() ? QByteArray("Font") : name);
}

QByteArray PdfFont::widths() const
{
    QByteArray array = "[";
    for (size_t glyph = 0; glyph < m_widths.size();) {
        if (m_widths[glyph] < 0) {
            ++glyph;
            continue;
        }
        array += QByteArray::number(qulonglong(glyph)) + " [";
        for (; glyph < m_widths.size() && m_widths[glyph] >= 0; ++glyph)
            array += number(m_widths[glyph]) + ' ';
        array += "] ";
    }
    return array + ']';
}

QByteArray PdfFont::toUnicode() const
{
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<quint32> mapped;
    for (quint32 glyph = 0; glyph < m_single.size(); ++glyph)
        if (m_single[glyph] != 0)
            mapped.push_back(glyph);
    for (size_t from = 0; from < mapped.size(); from += 100) {
        const size_t to = std::min(mapped.size(), from + 100);
        cmap += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            const quint32 glyph = mapped[i];
            cmap += '<' + hex4(glyph) + "> <";
            if (m_single[glyph] != manyCharacters) {
                cmap += hex4(m_single[glyph]);
            } else {
                for (const QChar c : m_characters.value(glyph))
                    cmap += hex4(c.unicode());
            }
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

QByteArray PdfFont::descriptor(const QByteArray &name) const
{
    const QByteArray head = m_font.fontTable("head");
    const QByteArray hhea = m_font.fontTable("hhea");
    const QByteArray os2 = m_font.fontTable("OS/2");
    const auto scaled = [&](const QByteArray &table, qsizetype at) {
        return number(readSigned16(table, at) * 1000 / m_perEm);
    };
    const bool italic = m_font.style() != QFont::StyleNormal;
    // The capitals' height as the face gives it (OS/2 from version 2 on), else the top of its H.
    QByteArray capHeight;
    if (read16(os2, 0) >= 2 && os2.size() >= 90) {
        capHeight = scaled(os2, 88);
    } else {
        const QList<quint32> h = m_font.glyphIndexesForString(QStringLiteral("H"));
        const double top = h.isEmpty() ? 0 : -m_font.boundingRect(h.front()).top();
        capHeight =
            number(top > 0 ? top / m_font.pixelSize() * 1000 : readSigned16(hhea, 4) * 1000 / m_perEm);
    }
    // No face gives its stems' width: it is estimated from its weight class, as is usual, from
    // about 90 for a regular face to 165 for a bold one.
    const int weightClass = os2.size() >= 6 ? read16(os2, 4) : (m_font.weight() >= QFont::Bold ? 700 : 400);
    const int stemV = 50 + int(std::lround(std::pow(weightClass / 65.0, 2)));
    return "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + QByteArray(italic ? "68" : "4") +
           " /FontBBox [" + scaled(head, 36) + ' ' + scaled(head, 38) + ' ' + scaled(head, 40) + ' ' +
           scaled(head, 42) + "] /ItalicAngle " + QByteArray(italic ? "-12" : "0") + " /Ascent " +
           scaled(hhea, 4) + " /Descent " + scaled(hhea, 6) + " /CapHeight " + capHeight + " /StemV " +
           QByteArray::number(stemV) + " /FontFile2 " + QByteArray::number(m_fontFile) + " 0 R >>";
}

void PdfFont::write(PdfFile &file) const
{
    if (!m_embedded)
        return;
    std::vector<quint32> used;
    for (quint32 glyph = 0; glyph < m_widths.size(); ++glyph)
        if (m_widths[glyph] >= 0)
            used.push_back(glyph);
    const QByteArray program =
        fontsubset::make([this](const char *tag) { return m_font.fontTable(tag); }, used);
    if (program.isEmpty())
        file.fail(QStringLiteral("the font %1 could not be embedded").arg(m_font.familyName()));
    const QByteArray name = baseName();
    file.writeObject(m_type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                                  " /Encoding /Identity-H /DescendantFonts [" +
                                  QByteArray::number(m_cidFont) + " 0 R] /ToUnicode " +
                                  QByteArray::number(m_toUnicode) + " 0 R >>");
    file.writeObject(m_cidFont,
                     "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                         " /FontDescriptor " +
                         QByteArray::number(m_descriptor) + " 0 R /CIDToGIDMap /Identity /DW 0 /W " +
                         widths() + " >>");
    file.writeObject(m_descriptor, descriptor(name));
    file.writeStream(m_fontFile, " /Length1 " + QByteArray::number(program.size()), program);
    file.writeStream(m_toUnicode, {}, toUnicode());
}

} // namespace tivelmar
