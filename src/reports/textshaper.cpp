#include "reports/textshaper.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace tivelmar {

namespace {

// Characters drawn one glyph each, left to right, with nothing to combine: Latin with its
// accents, and the usual dashes, quotes and the ellipsis. Their place in the shaper's table, or
// -1 for any other character.
constexpr char16_t latinEnd = 0x250;
constexpr char16_t punctuationFrom = 0x2010, punctuationEnd = 0x2028;

int simpleIndex(char16_t u)
{
    if (u >= 0x20 && u < 0x7f)
        return u;
    if (u >= 0xa0 && u < latinEnd)
        return u != 0xad ? u : -1; // a soft hyphen shows only where a line breaks
    if (u >= punctuationFrom && u < punctuationEnd)
        return latinEnd + (u - punctuationFrom);
    return -1;
}

} // namespace

TextShaper::TextShaper(const QFont &font)
    : m_font(font)
    , m_metrics(font)
    , m_rawFont(QRawFont::fromFont(font))
    , m_baselineBelowMiddle((m_metrics.ascent() - m_metrics.descent()) / 2)
{
    if (!m_rawFont.isValid())
        return;
    QList<QChar> chars;
    for (char16_t u = 0; u < punctuationEnd; ++u)
        if (simpleIndex(u) >= 0)
            chars.append(QChar(u));
    QList<quint32> glyphs(chars.size());
    int count = int(chars.size());
    if (!m_rawFont.glyphIndexesForChars(chars.constData(), count, glyphs.data(), &count) ||
        count != chars.size())
        return;
    m_simpleGlyphs.assign(size_t(latinEnd + (punctuationEnd - punctuationFrom)), 0);
    for (qsizetype i = 0; i < chars.size(); ++i)
        m_simpleGlyphs[size_t(simpleIndex(chars.at(i).unicode()))] = glyphs.at(i);
}

const TextShaper::Shaped &TextShaper::shape(const QString &text, qreal maxWidth)
{
    auto kept = m_kept.constFind(text);
    const Shaped *shaped = nullptr;
    if (kept != m_kept.cend()) {
        shaped = &*kept;
    } else {
        const size_t hash = qHash(text);
        size_t &seen = m_seen[hash % seenSlots];
        if (seen == hash) {
            if (m_kept.size() >= maxKept)
                m_kept.clear();
            Shaped &made = m_kept[text];
            make(text, made);
            shaped = &made;
        } else {
            seen = hash;
            make(text, m_last);
            shaped = &m_last;
        }
    }
    if (shaped->width <= maxWidth)
        return *shaped;
    make(m_metrics.elidedText(text, Qt::ElideRight, maxWidth), m_last);
    return m_last;
}

void TextShaper::make(const QString &text, Shaped &shaped) const
{
    if (text.isEmpty()) {
        shaped.runs.clear();
        shaped.width = 0;
        return;
    }
    if (shapeSimply(text, shaped))
        return;
    // An accent typed as a mark of its own is drawn with its letter, as the letter made whole is.
    const bool marked = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isMark(); });
    const QString whole = marked ? text.normalized(QString::NormalizationForm_C) : text;
    if (marked && shapeSimply(whole, shaped))
        return;
    shapeFully(whole, shaped);
}

bool TextShaper::shapeSimply(const QString &text, Shaped &shaped) const
{
    if (m_simpleGlyphs.empty())
        return false;
    // The vectors of a shape made before are filled again: no memory is taken per text.
    shaped.runs.resize(1);
    Run &run = shaped.runs.front();
    run.glyphs.resize(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int index = simpleIndex(text.at(i).unicode());
        const quint32 glyph = index >= 0 ? m_simpleGlyphs[size_t(index)] : 0;
        if (glyph == 0) // not Latin, or the font lacks the character: a fallback font has to draw it
            return false;
        run.glyphs[size_t(i)] = glyph;
    }
    const int count = int(run.glyphs.size());
    run.font = m_rawFont;
    run.positions.resize(size_t(count));
    m_rawFont.advancesForGlyphIndexes(run.glyphs.data(), run.positions.data(), count,
                                      QRawFont::KernedAdvances);
    qreal x = 0;
    for (QPointF &position : run.positions) {
        const qreal advance = position.x();
        position = QPointF(std::round(x), 0);
        x += advance;
    }
    shaped.width = x;
    return true;
}

void TextShaper::shapeFully(const QString &text, Shaped &shaped) const
{
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    shaped.runs.clear();
    shaped.width = line.naturalTextWidth();
    // The layout puts its glyphs below its top; the page wants them on their baseline.
    const qreal ascent = line.ascent();
    for (const QGlyphRun &glyphRun : layout.glyphRuns()) {
        Run &run = shaped.runs.emplace_back();
        run.font = glyphRun.rawFont();
        const QList<quint32> glyphs = glyphRun.glyphIndexes();
        run.glyphs.assign(glyphs.cbegin(), glyphs.cend());
        for (const QPointF &position : glyphRun.positions())
            run.positions.push_back(position - QPointF(0, ascent));
    }
}

} // namespace tivelmar
