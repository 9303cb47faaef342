#include "reports/reportpage.h"

#include <algorithm>

namespace tivelmar {

void ReportPage::addText(const QPointF &origin, const QGlyphRun &glyphs)
{
    const QRawFont font = glyphs.rawFont();
    auto text = std::find_if(m_texts.begin(), m_texts.end(), [&](const Text &t) { return t.font == font; });
    if (text == m_texts.end())
        text = m_texts.insert(m_texts.end(), Text{font, {}, {}});
    text->glyphs.append(glyphs.glyphIndexes());
    const QList<QPointF> positions = glyphs.positions();
    for (const QPointF &position : positions)
        text->positions.append(origin + position);
}

} // namespace tivelmar
