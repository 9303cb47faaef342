#include "reports/reportpage.h"

#include <algorithm>

namespace tivelmar {

void ReportPage::addText(const QPointF &origin, const QRawFont &font, std::span<const quint32> glyphs,
                         std::span<const QPointF> positions)
{
    // The last font used is the likeliest: most texts of a row share one.
    auto text = m_texts.rbegin();
    while (text != m_texts.rend() && !(text->font == font))
        ++text;
    Text &into = text != m_texts.rend() ? *text : m_texts.emplace_back(Text{font, {}, {}});
    into.glyphs.insert(into.glyphs.end(), glyphs.begin(), glyphs.end());
    for (const QPointF &position : positions)
        into.positions.push_back(origin + position);
}

} // namespace tivelmar
