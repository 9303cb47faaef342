#pragma once

#include "reports/reportpage.h"

#include <QLineF>
#include <QRectF>

namespace tivelmar {

/// What a laid-out page is made of, as drawPage() hands it to the device it goes to (a painter
/// for the preview and the printer, the PDF writer for a file), in reading order: part by part,
/// each part's texts in their order, then its lines and boxes. Everything is in layout units,
/// the page's top left at 0,0, drawn in black.
class PageDevice {
public:
    virtual ~PageDevice() = default;
    /// A part of the page begins; what follows up to endPart() belongs to it.
    virtual void beginPart(PagePart) {}
    virtual void endPart() {}
    /// One text of the page, with its runs of glyphs (none for an empty field).
    virtual void drawText(const ReportPage &page, const ReportPage::Text &text) = 0;
    /// A pen width of 0 is the thinnest line the device can draw.
    virtual void drawLine(const QLineF &line, qreal penWidth) = 0;
    virtual void drawBox(const QRectF &rect, qreal penWidth) = 0;
};

} // namespace tivelmar
