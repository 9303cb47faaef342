#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <vector>

namespace tivelmar {

class PdfFile;

/// One font face of a PDF file, whatever sizes the pages draw it at: a Type 0 font over a
/// CIDFontType2 whose glyph numbers are the face's own (Identity-H, two bytes a glyph), embedded
/// as a TrueType subset of the glyphs used, with their widths and a ToUnicode map built from
/// what each glyph was drawn for (the shaper's clusters), so that a reader finds the text. A
/// font without TrueType outlines cannot be embedded so: its glyphs are drawn as shapes.
class PdfFont {
public:
    /// index names the font in the pages' resources (/F1, /F2, ...); the font's objects get their
    /// numbers from file now and are written by write().
    PdfFont(const QRawFont &font, int index, PdfFile &file);

    /// What tells one face from another, for fonts of any size.
    static QByteArray faceKey(const QRawFont &font);

    bool embedded() const { return m_embedded; }
    const QByteArray &resourceName() const { return m_resourceName; }
    int objectNumber() const { return m_type0; }
    /// The glyph's advance in thousandths of the font size, as the file gives it; notes the glyph
    /// as used.
    double use(quint32 glyph)
    {
        return glyph < m_widths.size() && m_widths[glyph] >= 0 ? m_widths[glyph] : useFirst(glyph);
    }
    /// Notes that the glyph stands for the characters (none: it completes another glyph's); false
    /// when the file's map already gives it others (or it stands for none), so that the text it
    /// is drawn in must say what it reads as.
    bool standsFor(quint32 glyph, QStringView characters)
    {
        if (characters.size() == 1 && glyph < m_single.size() &&
            m_single[glyph] == characters.front().unicode())
            return true;
        return standsForFirst(glyph, characters);
    }
    /// Writes the font's objects: called once, after the last page.
    void write(PdfFile &file) const;

private:
    double useFirst(quint32 glyph);
    bool standsForFirst(quint32 glyph, QStringView characters);
    QByteArray baseName() const;
    QByteArray widths() const;
    QByteArray toUnicode() const;
    QByteArray descriptor(const QByteArray &name) const;

    QRawFont m_font;
    bool m_embedded = false;
    QByteArray m_resourceName;
    QByteArray m_subsetTag;
    int m_type0 = 0;
    int m_cidFont = 0;
    int m_descriptor = 0;
    int m_fontFile = 0;
    int m_toUnicode = 0;
    double m_perEm = 1000;
    QByteArray m_advances; // the face's horizontal metrics
    int m_metricCount = 0;
    std::vector<double> m_widths; // by glyph; negative until the glyph is first used
    // The character each glyph stands for, by glyph: 0 for none yet, manyCharacters when it is
    // held in m_characters (several, or one beyond the 16-bit plane).
    static constexpr char16_t manyCharacters = 0xffff;
    std::vector<char16_t> m_single;
    QHash<quint32, QString> m_characters;
};

} // namespace tivelmar
