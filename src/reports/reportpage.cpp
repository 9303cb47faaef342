/*
 * Appends to the flat arrays of a page: a text points to its runs by index and a run to its
 * glyphs, so a text is added before its runs.
 */
#include "reports/reportpage.h"

#include <algorithm>

namespace tivelmar {

void ReportPage::reserve(const Room &room)
{
    m_parts.reserve(room.parts);
    m_texts.reserve(room.texts);
    m_runs.reserve(room.runs);
    m_glyphs.reserve(room.glyphs);
    m_positions.reserve(room.glyphs);
    m_chars.reserve(room.glyphs);
    m_lines.reserve(room.lines);
}

void ReportPage::addText(const QString &text, bool plain, const QString &reading)
{
    if (m_parts.empty())
        beginPart(PagePart::Row);
    // A text starts with an empty range of runs, which addRun() widens.
    m_texts.push_back({text, reading, m_runs.size(), m_runs.size(), plain});
}

void ReportPage::addRun(const QPointF &origin, qreal stretch, const QRawFont &font,
                        std::span<const quint32> glyphs, std::span<const QPointF> positions,
                        std::span<const Chars> chars)
{
    // The last font used is the likeliest: most texts of a row share one.
    auto known = std::find(m_fonts.rbegin(), m_fonts.rend(), font);
    if (known == m_fonts.rend()) {
        m_fonts.push_back(font);
        // push_back() may move the fonts, so the iterator is taken anew.
        known = m_fonts.rbegin();
    }
    // The shortest of the three sets the length, as one range of a run serves all three arrays.
    const size_t count = std::min({glyphs.size(), positions.size(), chars.size()});
    // The font's index from the front: the last of three is at distance 3 from rend(), giving 2.
    m_runs.push_back({int(m_fonts.rend() - known) - 1, stretch, m_glyphs.size(), m_glyphs.size() + count});
    m_texts.back().to = m_runs.size();
    m_glyphs.insert(m_glyphs.end(), glyphs.begin(), glyphs.begin() + qsizetype(count));
    m_chars.insert(m_chars.end(), chars.begin(), chars.begin() + qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        m_positions.push_back({origin.x() + positions[i].x() * stretch, origin.y() + positions[i].y()});
}

} // namespace tivelmar
