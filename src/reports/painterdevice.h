#pragma once

#include "reports/pagedevice.h"

#include <QPen>
#include <QRawFont>
#include <QSizeF>
#include <span>
#include <vector>

class QPainter;

namespace tivelmar {

/// A page drawn with a painter: the page in layout units (pageSize) is put on target, in the
/// painter's coordinates, on white. The painter's state is its own again when this goes.
class PainterDevice : public PageDevice {
public:
    PainterDevice(QPainter &painter, const QSizeF &pageSize, const QRectF &target);
    ~PainterDevice() override;
    PainterDevice(const PainterDevice &) = delete;
    PainterDevice &operator=(const PainterDevice &) = delete;

    void drawText(const ReportPage &page, const ReportPage::Text &text) override;
    void drawLine(const QLineF &line, qreal penWidth) override;
    void drawBox(const QRectF &rect, qreal penWidth) override;

private:
    void usePen(qreal width);
    void drawRun(const QRawFont &font, std::span<const quint32> glyphs, std::span<const QPointF> positions);

    struct Batch {
        QRawFont font;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };

    QPainter &m_painter;
    QPen m_pen;
    std::vector<Batch> m_batches; // by the page's font
};

} // namespace tivelmar
