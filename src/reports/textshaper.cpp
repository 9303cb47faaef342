#include "reports/textshaper.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace tivelmar {

namespace {

// Characters drawn one glyph each, left to right, with nothing to combine: Latin with its
// accents, and the usual dashes, quotes and the ellipsis.
bool isSimple(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x7f)
        return true;
    if (u >= 0xa0 && u <= 0x24f)
        return u != 0xad; // a soft hyphen shows only where a line breaks
    return u >= 0x2010 && u <= 0x2027;
}

} // namespace

TextShaper::TextShaper(const QFont &font)
    : m_font(font)
    , m_metrics(font)
    , m_rawFont(QRawFont::fromFont(font))
    , m_baselineBelowMiddle((m_metrics.ascent() - m_metrics.descent()) / 2)
{}

const TextShaper::Shaped &TextShaper::shape(const QString &text, qreal maxWidth)
{
    auto kept = m_kept.constFind(text);
    if (kept == m_kept.cend()) {
        if (m_kept.size() >= maxKept)
            m_kept.clear();
        kept = m_kept.insert(text, make(text));
    }
    if (kept->width <= maxWidth)
        return *kept;
    m_last = make(m_metrics.elidedText(text, Qt::ElideRight, maxWidth));
    return m_last;
}

TextShaper::Shaped TextShaper::make(const QString &text) const
{
    Shaped shaped;
    if (text.isEmpty() || shapeSimply(text, shaped))
        return shaped;
    // An accent typed as a mark of its own is drawn with its letter, as the letter made whole is.
    const bool marked = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isMark(); });
    const QString whole = marked ? text.normalized(QString::NormalizationForm_C) : text;
    if (marked && shapeSimply(whole, shaped))
        return shaped;
    return shapeFully(whole);
}

bool TextShaper::shapeSimply(const QString &text, Shaped &shaped) const
{
    if (!m_rawFont.isValid())
        return false;
    for (const QChar c : text)
        if (!isSimple(c))
            return false;
    int count = int(text.size());
    QList<quint32> glyphs(count);
    if (!m_rawFont.glyphIndexesForChars(text.constData(), count, glyphs.data(), &count) ||
        count != text.size())
        return false;
    for (const quint32 glyph : glyphs)
        if (glyph == 0) // the font lacks the character: a fallback font has to draw it
            return false;
    QList<QPointF> positions(count);
    m_rawFont.advancesForGlyphIndexes(glyphs.constData(), positions.data(), count, QRawFont::KernedAdvances);
    qreal x = 0;
    for (QPointF &position : positions) {
        const qreal advance = position.x();
        position = QPointF(std::round(x), 0);
        x += advance;
    }
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    shaped.runs.push_back(run);
    shaped.width = x;
    return true;
}

TextShaper::Shaped TextShaper::shapeFully(const QString &text) const
{
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    Shaped shaped;
    shaped.width = line.naturalTextWidth();
    // The layout puts its glyphs below its top; the page wants them on their baseline.
    const qreal ascent = line.ascent();
    for (QGlyphRun run : layout.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF &position : positions)
            position.ry() -= ascent;
        run.setPositions(positions);
        shaped.runs.push_back(run);
    }
    return shaped;
}

} // namespace tivelmar
