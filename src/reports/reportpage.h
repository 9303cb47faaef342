#pragma once

#include <QLineF>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <span>
#include <vector>

namespace tivelmar {

/// One laid-out page in layout units (the page's top left at 0,0): its texts already turned into
/// glyphs, its lines and its boxes. A page is made once by the report generator and painted by
/// drawPage() to every device it goes to, so nothing of the layout (measuring, cutting, glyph
/// choice) is done again when it is previewed, printed or written to a file.
class ReportPage {
public:
    /// Every glyph of the page in one font, each at its place on the page: a device draws all
    /// of them in one go rather than text by text.
    struct Text {
        QRawFont font;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    struct Line {
        QLineF line;
        qreal penWidth = 0;
    };
    struct Box {
        QRectF rect;
        qreal penWidth = 0;
    };

    /// Puts glyphs placed relative to origin, the start of a text's baseline, on the page.
    void addText(const QPointF &origin, const QRawFont &font, std::span<const quint32> glyphs,
                 std::span<const QPointF> positions);
    void addLine(const QLineF &line, qreal penWidth) { m_lines.push_back({line, penWidth}); }
    void addBox(const QRectF &rect, qreal penWidth) { m_boxes.push_back({rect, penWidth}); }

    const std::vector<Text> &texts() const { return m_texts; }
    const std::vector<Line> &lines() const { return m_lines; }
    const std::vector<Box> &boxes() const { return m_boxes; }

private:
    std::vector<Text> m_texts;
    std::vector<Line> m_lines;
    std::vector<Box> m_boxes;
};

} // namespace tivelmar
