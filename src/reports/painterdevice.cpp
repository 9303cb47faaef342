#include "reports/painterdevice.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

namespace tivelmar {

PainterDevice::PainterDevice(QPainter &painter, const QSizeF &pageSize, const QRectF &target)
    : m_painter(painter)
    , m_pen(Qt::black)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.setClipRect(target);
    m_painter.fillRect(target, Qt::white);
    m_painter.translate(target.topLeft());
    m_painter.scale(target.width() / pageSize.width(), target.height() / pageSize.height());
    // Every state the page relies on is set here, so a device's own pen (a preview's light text
    // colour) never shows through.
    m_painter.setPen(Qt::black);
    m_painter.setBrush(Qt::NoBrush);
}

PainterDevice::~PainterDevice()
{
    m_painter.restore();
}

void PainterDevice::drawGlyphs(const QRawFont &font, std::span<const quint32> glyphs,
                               std::span<const QPointF> positions)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(glyphs.data(), positions.data(), int(std::min(glyphs.size(), positions.size())));
    m_painter.setPen(Qt::black);
    m_painter.drawGlyphRun(QPointF(0, 0), run);
}

void PainterDevice::usePen(qreal width)
{
    m_pen.setWidthF(width);
    m_painter.setPen(m_pen);
}

void PainterDevice::drawLine(const QLineF &line, qreal penWidth)
{
    usePen(penWidth);
    m_painter.drawLine(line);
}

void PainterDevice::drawBox(const QRectF &rect, qreal penWidth)
{
    usePen(penWidth);
    m_painter.drawRect(rect);
}

} // namespace tivelmar
