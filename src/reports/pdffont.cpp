#include "reports/pdffont.h"

#include "reports/pdffile.h"
#include "reports/truetypesubset.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace tivelmar {

namespace {

qint16 readSigned16(const QByteArray &table, qsizetype at)
{
    return at + 2 <= table.size() ? qFromBigEndian<qint16>(table.constData() + at) : 0;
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

double PdfFont::useFirst(quint32 glyph)
{
    if (glyph >= m_widths.size()) {
        m_widths.resize(glyph + 1, -1);
        m_used.resize(glyph + 1, false);
    }
    double &width = m_widths[glyph];
    if (width < 0) {
        QPointF advance;
        m_font.advancesForGlyphIndexes(&glyph, &advance, 1);
        // Whole thousandths, as the widths array writes them (and as readers that place words by
        // the widths expect); the content shifts a glyph where the rounding has added up.
        width = std::round(advance.x() / m_font.pixelSize() * 1000);
        m_used[glyph] = true;
    }
    return width;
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
    // The character each glyph stands for, read back from the font's own character map: the
    // lowest character that maps to it (outside the surrogates, which stand for nothing alone).
    // Characters are looked up a block at a time, until every glyph used has its own.
    QHash<quint32, char16_t> characters;
    const auto needed = qsizetype(std::count(m_used.begin() + (m_used.empty() ? 0 : 1), m_used.end(), true));
    constexpr char32_t block = 256;
    QList<QChar> chars;
    QList<quint32> glyphs;
    for (char32_t from = 0x20; from < 0x10000 && characters.size() < needed; from += block) {
        chars.clear();
        for (char32_t c = from; c < std::min<char32_t>(from + block, 0x10000); ++c)
            if (c < 0xd800 || c > 0xdfff)
                chars.append(QChar(char16_t(c)));
        glyphs.resize(chars.size());
        int count = int(chars.size());
        if (chars.isEmpty() || !m_font.glyphIndexesForChars(chars.constData(), count, glyphs.data(), &count))
            continue;
        for (int i = 0; i < count; ++i) {
            const quint32 glyph = glyphs.at(i);
            if (glyph != 0 && glyph < m_used.size() && m_used[glyph] && !characters.contains(glyph))
                characters.insert(glyph, chars.at(i).unicode());
        }
    }
    QList<quint32> mapped = characters.keys();
    std::sort(mapped.begin(), mapped.end());

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (qsizetype from = 0; from < mapped.size(); from += 100) {
        const qsizetype to = std::min(mapped.size(), from + 100);
        cmap += QByteArray::number(to - from) + " beginbfchar\n";
        for (qsizetype i = from; i < to; ++i)
            cmap += '<' + hex4(mapped.at(i)) + "> <" + hex4(characters.value(mapped.at(i))) + ">\n";
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

void PdfFont::write(PdfFile &file) const
{
    if (!m_embedded)
        return;
    const QByteArray program =
        truetypesubset::make([this](const char *tag) { return m_font.fontTable(tag); }, m_used);
    if (program.isEmpty())
        file.fail(QStringLiteral("the font %1 could not be embedded").arg(m_font.familyName()));
    const QByteArray head = m_font.fontTable("head");
    const QByteArray hhea = m_font.fontTable("hhea");
    const double perEm = std::max<quint16>(1, qFromBigEndian<quint16>(head.constData() + 18));
    const auto scaled = [&](const QByteArray &table, qsizetype at) {
        return number(readSigned16(table, at) * 1000 / perEm);
    };
    const QByteArray name = baseName();
    const bool italic = m_font.style() != QFont::StyleNormal;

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
    file.writeObject(m_descriptor, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                                       QByteArray(italic ? "68" : "4") + " /FontBBox [" + scaled(head, 36) +
                                       ' ' + scaled(head, 38) + ' ' + scaled(head, 40) + ' ' +
                                       scaled(head, 42) + "] /ItalicAngle " +
                                       QByteArray(italic ? "-12" : "0") + " /Ascent " + scaled(hhea, 4) +
                                       " /Descent " + scaled(hhea, 6) + " /CapHeight " + scaled(hhea, 4) +
                                       " /StemV 80 /FontFile2 " + QByteArray::number(m_fontFile) + " 0 R >>");
    file.writeStream(m_fontFile, " /Length1 " + QByteArray::number(program.size()), program);
    file.writeStream(m_toUnicode, {}, toUnicode());
}

} // namespace tivelmar
