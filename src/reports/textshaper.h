#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <vector>

namespace tivelmar {

/// Turns the one-line texts of a report into glyphs for one font, once per text. Latin texts the
/// font covers take a short way (the font's character map and advances, with its kerning, as the
/// painter itself does for a font that prefers no shaping); any other text (another script, a
/// character the font lacks, marks to combine) goes through a full text layout, with fallback
/// fonts and shaping. Texts that come back (a city, a belt, a heading) are kept for reuse, up to
/// a bound, so memory stays the same whatever the number of rows.
class TextShaper {
public:
    /// A text's glyphs relative to the start of its baseline, and its width.
    struct Shaped {
        std::vector<QGlyphRun> runs;
        qreal width = 0;
    };

    explicit TextShaper(const QFont &font);

    const QFont &font() const { return m_font; }
    const QFontMetricsF &metrics() const { return m_metrics; }
    /// How far below the middle of a text's place its baseline lies, for a text centred in it.
    qreal baselineBelowMiddle() const { return m_baselineBelowMiddle; }
    /// The text's glyphs, cut with an ellipsis when it is wider than maxWidth.
    const Shaped &shape(const QString &text, qreal maxWidth);

private:
    Shaped shapeFully(const QString &text) const;
    bool shapeSimply(const QString &text, Shaped &shaped) const;
    Shaped make(const QString &text) const;

    static constexpr qsizetype maxKept = 256;

    QFont m_font;
    QFontMetricsF m_metrics;
    QRawFont m_rawFont;
    qreal m_baselineBelowMiddle = 0;
    QHash<QString, Shaped> m_kept;
    Shaped m_last; // for a text not kept
};

} // namespace tivelmar
