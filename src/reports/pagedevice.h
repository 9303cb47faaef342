#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <span>

class QRawFont;

namespace tivelmar {

/// What a laid-out page is made of, as drawPage() hands it to the device it goes to (a painter
/// for the preview and the printer, the PDF writer for a file). Everything is in layout units,
/// the page's top left at 0,0, drawn in black.
class PageDevice {
public:
    virtual ~PageDevice() = default;
    /// Glyphs of one font, each at its place on the page (the start of its baseline).
    virtual void drawGlyphs(const QRawFont &font, std::span<const quint32> glyphs,
                            std::span<const QPointF> positions) = 0;
    /// A pen width of 0 is the thinnest line the device can draw.
    virtual void drawLine(const QLineF &line, qreal penWidth) = 0;
    virtual void drawBox(const QRectF &rect, qreal penWidth) = 0;
};

} // namespace tivelmar
