#pragma once

#include <QByteArray>
#include <QRawFont>
#include <vector>

namespace tivelmar {

class PdfFile;

/// One font of a PDF file as the report's pages use it: a Type 0 font over a CIDFontType2 whose
/// glyph numbers are the font's own (Identity-H, two bytes a glyph), embedded as a TrueType
/// subset of the glyphs used, with their widths and a ToUnicode map so that a reader finds the
/// text. A font without TrueType outlines cannot be embedded so: its glyphs are drawn as shapes.
class PdfFont {
public:
    /// index names the font in the pages' resources (/F1, /F2, ...); the font's objects get their
    /// numbers from file now and are written by write().
    PdfFont(const QRawFont &font, int index, PdfFile &file);

    const QRawFont &rawFont() const { return m_font; }
    bool embedded() const { return m_embedded; }
    const QByteArray &resourceName() const { return m_resourceName; }
    int objectNumber() const { return m_type0; }
    /// The glyph's advance in thousandths of the font size, as the file gives it; notes the glyph
    /// as used.
    double use(quint32 glyph)
    {
        return glyph < m_widths.size() && m_widths[glyph] >= 0 ? m_widths[glyph] : useFirst(glyph);
    }
    /// Writes the font's objects: called once, after the last page.
    void write(PdfFile &file) const;

private:
    double useFirst(quint32 glyph);
    QByteArray baseName() const;
    QByteArray widths() const;
    QByteArray toUnicode() const;

    QRawFont m_font;
    bool m_embedded = false;
    QByteArray m_resourceName;
    QByteArray m_subsetTag;
    int m_type0 = 0;
    int m_cidFont = 0;
    int m_descriptor = 0;
    int m_fontFile = 0;
    int m_toUnicode = 0;
    std::vector<bool> m_used;
    std::vector<double> m_widths; // by glyph; negative until the glyph is first used
};

} // namespace tivelmar
