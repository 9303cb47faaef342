#pragma once

#include "reports/reportpage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>

class QTextLayout;
#include <vector>

namespace tivelmar {

/// Turns the one-line texts of a report into glyphs for one font. Latin texts the font covers
/// take a short way (the font's character map and advances, with its kerning, as the painter
/// itself does for a font that prefers no shaping); any other text (another script, a character
/// the font lacks, marks to combine) goes through a full text layout, with fallback fonts and
/// shaping. Each glyph knows the characters it stands for (the shaper's clusters), so that a
/// reader of the file gets the text back as typed. A text seen again (a city, a belt, a heading) is kept for
/// reuse, up to a bound, so memory stays the same whatever the number of rows; a text seen once (a name, a
/// code) is not.
class TextShaper {
public:
    /// Glyphs of one font, relative to the start of the text's baseline.
    struct Run {
        QRawFont font;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
        std::vector<ReportPage::Chars> chars; // of text, by glyph
    };
    /// A text's glyphs and its width. text is what the glyphs stand for: the text given, with an
    /// accent typed apart made one with its letter. plain: one glyph a character, in the text's
    /// order, all in the font.
    struct Shaped {
        QString text;
        QString reading; // see ReportPage::Text
        std::vector<Run> runs;
        qreal width = 0;
        bool plain = true;
    };

    explicit TextShaper(const QFont &font);

    const QFont &font() const { return m_font; }
    const QFontMetricsF &metrics() const { return m_metrics; }
    /// How far below the middle of a text's place its baseline lies, for a text centred in it.
    qreal baselineBelowMiddle() const { return m_baselineBelowMiddle; }
    /// The text's glyphs, all of them whatever its width. Valid until the next call.
    const Shaped &shape(const QString &text);

private:
    void shapeFully(const QString &text, Shaped &shaped) const;
    static void findCharacters(const QTextLayout &layout, qreal ascent, Shaped &shaped);
    static void inLineOrder(Shaped &shaped, bool rightToLeft);
    static QString asItStands(const Shaped &shaped);
    bool shapeSimply(const QString &text, Shaped &shaped) const;
    void make(const QString &text, Shaped &shaped) const;

    static constexpr qsizetype maxKept = 256;
    static constexpr size_t seenSlots = 1024;

    QFont m_font;
    QFontMetricsF m_metrics;
    QRawFont m_rawFont;
    qreal m_baselineBelowMiddle = 0;
    // The font's glyph for each character of the short way (0: not one of them, or missing).
    std::vector<quint32> m_simpleGlyphs;
    QHash<QString, Shaped> m_kept;
    // The hashes of texts met lately: a text is kept when it is met a second time.
    std::array<size_t, seenSlots> m_seen{};
    Shaped m_last; // for a text not kept
};

} // namespace tivelmar
