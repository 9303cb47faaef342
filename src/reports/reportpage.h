#pragma once

#include <QGlyphRun>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <variant>
#include <vector>

namespace tivelmar {

/// One laid-out page in layout units (the page's top left at 0,0): its texts already turned into
/// glyphs, its lines and its boxes, in the order they were laid out. A page is made once by the
/// report generator and painted by drawPage() to every device it goes to, so nothing of the
/// layout (measuring, cutting, glyph choice) is done again when it is previewed, printed or
/// written to a file.
class ReportPage {
public:
    /// Glyphs placed relative to origin, the start of the text's baseline.
    struct Text {
        QPointF origin;
        QGlyphRun glyphs;
    };
    struct Line {
        QLineF line;
        qreal penWidth = 0;
    };
    struct Box {
        QRectF rect;
        qreal penWidth = 0;
    };
    using Item = std::variant<Text, Line, Box>;

    void addText(const QPointF &origin, const QGlyphRun &glyphs)
    {
        m_items.emplace_back(Text{origin, glyphs});
    }
    void addLine(const QLineF &line, qreal penWidth) { m_items.emplace_back(Line{line, penWidth}); }
    void addBox(const QRectF &rect, qreal penWidth) { m_items.emplace_back(Box{rect, penWidth}); }

    const std::vector<Item> &items() const { return m_items; }
    bool isEmpty() const { return m_items.empty(); }

private:
    std::vector<Item> m_items;
};

} // namespace tivelmar
