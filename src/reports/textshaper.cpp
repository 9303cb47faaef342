#include "reports/textshaper.h"

#include <QGlyphRun>
#include <QTextBoundaryFinder>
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

const TextShaper::Shaped &TextShaper::shape(const QString &text)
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
    return *shaped;
}

void TextShaper::make(const QString &text, Shaped &shaped) const
{
    shaped.text = text;
    shaped.reading = QString();
    shaped.plain = true;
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
    shaped.text = whole;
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
    run.chars.resize(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        run.chars[size_t(i)] = {quint16(i), 1};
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
    shaped.plain = false;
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
        run.chars.assign(run.glyphs.size(), {});
    }
    findCharacters(layout, ascent, shaped);
    const bool rightToLeft = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
    inLineOrder(shaped, rightToLeft);
    if (rightToLeft)
        shaped.reading = asItStands(shaped);
}

QString TextShaper::asItStands(const Shaped &shaped)
{
    // A text of a right-to-left script is drawn in its order, from the right (as readers that
    // follow the drawing want it); readers that take its reading from the file take the
    // characters as they stand, from the left, and put them back in their order themselves.
    QString reading;
    for (auto run = shaped.runs.crbegin(); run != shaped.runs.crend(); ++run)
        for (auto glyph = run->chars.crbegin(); glyph != run->chars.crend(); ++glyph) {
            const ReportPage::Chars &chars = *glyph;
            const QStringView cluster = QStringView(shaped.text).mid(chars.from, chars.count);
            if (!cluster.isEmpty() &&
                (cluster.front().direction() == QChar::DirR || cluster.front().direction() == QChar::DirAL))
                std::reverse_copy(cluster.begin(), cluster.end(), std::back_inserter(reading));
            else
                reading.append(cluster);
        }
    return reading;
}

void TextShaper::inLineOrder(Shaped &shaped, bool rightToLeft)
{
    // The layout gives a run per font, one glyph after another across the whole line: the
    // glyphs go in the order they stand, a run for each stretch of one font, so that a reader
    // following the drawing meets a word's letters together whatever font drew them.
    struct Placed {
        size_t run;
        size_t index;
    };
    std::vector<Placed> placed;
    for (size_t r = 0; r < shaped.runs.size(); ++r)
        for (size_t i = 0; i < shaped.runs[r].glyphs.size(); ++i)
            placed.push_back({r, i});
    std::stable_sort(placed.begin(), placed.end(), [&](const Placed &one, const Placed &other) {
        const qreal x = shaped.runs[one.run].positions[one.index].x();
        const qreal otherX = shaped.runs[other.run].positions[other.index].x();
        return rightToLeft ? x > otherX : x < otherX;
    });
    std::vector<Run> ordered;
    for (const Placed &glyph : placed) {
        const Run &from = shaped.runs[glyph.run];
        if (ordered.empty() || !(ordered.back().font == from.font))
            ordered.push_back({from.font, {}, {}, {}});
        Run &into = ordered.back();
        into.glyphs.push_back(from.glyphs[glyph.index]);
        into.positions.push_back(from.positions[glyph.index]);
        into.chars.push_back(from.chars[glyph.index]);
    }
    shaped.runs = std::move(ordered);
}

void TextShaper::findCharacters(const QTextLayout &layout, qreal ascent, Shaped &shaped)
{
    // The layout tells which glyphs draw a stretch of the text, not which characters a glyph
    // draws: each character with the marks that go with it is asked for in turn, and a glyph
    // drawn for several (a ligature) stands for all of them.
    const QString &text = shaped.text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = 0; start < text.size(); start = end) {
        end = graphemes.toNextBoundary();
        if (end <= start)
            end = text.size();
        for (const QGlyphRun &part : layout.glyphRuns(int(start), int(end - start))) {
            const QList<quint32> glyphs = part.glyphIndexes();
            const QList<QPointF> positions = part.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                const QPointF place = positions.at(g) - QPointF(0, ascent);
                for (Run &run : shaped.runs) {
                    if (!(run.font == part.rawFont()))
                        continue;
                    for (size_t i = 0; i < run.glyphs.size(); ++i) {
                        if (run.glyphs[i] != glyphs.at(g) ||
                            (run.positions[i] - place).manhattanLength() > 0.01)
                            continue;
                        ReportPage::Chars &chars = run.chars[i];
                        const qsizetype from =
                            chars.count == 0 ? start : std::min<qsizetype>(chars.from, start);
                        const qsizetype to = std::max<qsizetype>(chars.from + chars.count, end);
                        chars = {quint16(from), quint16(to - from)};
                    }
                }
            }
        }
    }
    // Of the glyphs of one cluster, the first stands for its characters and the others for none,
    // so that a reader finds each character once.
    std::vector<std::pair<quint16, quint16>> taken;
    for (Run &run : shaped.runs)
        for (ReportPage::Chars &chars : run.chars) {
            if (chars.count == 0)
                continue;
            const std::pair<quint16, quint16> cluster(chars.from, chars.count);
            if (std::find(taken.begin(), taken.end(), cluster) != taken.end())
                chars.count = 0;
            else
                taken.push_back(cluster);
        }
}

} // namespace tivelmar
