#pragma once

#include "reports/pagedevice.h"

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <string>

namespace tivelmar {

class PdfFont;

/// The content stream of one PDF page, written as drawPage() hands over the page's parts. Glyphs
/// go as text, one TJ string a line of text, with a shift only where a glyph's place differs
/// from where the font's widths put it (kerning); lines and boxes as strokes with their widths.
/// The page's layout units map to its media box (in points) by one transformation at the start.
class PdfContent : public PageDevice {
public:
    /// fontFor gives the file's font for a raw font, made at its first use.
    using FontFor = std::function<PdfFont &(const QRawFont &)>;

    /// bytes: memory to write into, kept from a page before.
    PdfContent(const QSizeF &pageSize, const QSizeF &mediaBox, FontFor fontFor, std::string bytes = {});

    void drawGlyphs(const QRawFont &font, std::span<const quint32> glyphs,
                    std::span<const QPointF> positions) override;
    void drawLine(const QLineF &line, qreal penWidth) override;
    void drawBox(const QRectF &rect, qreal penWidth) override;

    /// The content: the first length() bytes of the memory handed out (the rest is room).
    size_t length() const { return m_length; }
    std::string takeBytes() { return std::move(m_bytes); }

private:
    void drawShapes(const QRawFont &font, std::span<const quint32> glyphs,
                    std::span<const QPointF> positions);
    void usePen(qreal width);
    /// Room for at least bytes more at the end of what is written.
    char *room(size_t bytes);
    /// Numbers, a blank between them, then the operation's text.
    void put(std::initializer_list<double> numbers, const char *operation);

    FontFor m_fontFor;
    std::string m_bytes; // as long as its memory: the bytes written are the first m_length
    size_t m_length = 0;
    qreal m_penWidth = -1;
};

} // namespace tivelmar
