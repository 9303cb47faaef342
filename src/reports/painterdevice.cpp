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
    for (const Batch &batch : m_batches)
        drawRun(batch.font, batch.glyphs, batch.positions);
    m_painter.restore();
}

void PainterDevice::drawRun(const QRawFont &font, std::span<const quint32> glyphs,
                            std::span<const QPointF> positions)
{
    if (glyphs.empty())
        return;
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(glyphs.data(), positions.data(), int(std::min(glyphs.size(), positions.size())));
    m_painter.setPen(Qt::black);
    m_painter.drawGlyphRun(QPointF(0, 0), run);
}

void PainterDevice::drawText(const ReportPage &page, const ReportPage::Text &text)
{
    for (const ReportPage::Run &run : page.runs(text)) {
        const QRawFont &font = page.fonts().at(size_t(run.font));
        const std::span<const quint32> glyphs = page.glyphs(run);
        const std::span<const QPointF> positions = page.positions(run);
        if (glyphs.empty())
            continue;
        if (run.stretch != 1) {
            // Drawn narrower about the text's start: the places are the page's, the glyphs
            // squeezed.
            const qreal origin = positions.front().x();
            std::vector<QPointF> squeezed;
            for (const QPointF &place : positions)
                squeezed.emplace_back(origin + (place.x() - origin) / run.stretch, place.y());
            m_painter.save();
            m_painter.translate(origin, 0);
            m_painter.scale(run.stretch, 1);
            m_painter.translate(-origin, 0);
            drawRun(font, glyphs, squeezed);
            m_painter.restore();
            continue;
        }
        // Glyphs of one font go to the painter in one run, at the end: far cheaper than text by
        // text, and black on white does not depend on the order.
        if (m_batches.size() < page.fonts().size())
            m_batches.resize(page.fonts().size());
        Batch &batch = m_batches[size_t(run.font)];
        batch.font = font;
        batch.glyphs.insert(batch.glyphs.end(), glyphs.begin(), glyphs.end());
        batch.positions.insert(batch.positions.end(), positions.begin(), positions.end());
    }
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
