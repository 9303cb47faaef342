#pragma once

#include "reports/pagedevice.h"

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tivelmar {

class PdfFont;

/// The content stream of one PDF page, written as drawPage() hands over the page's parts, in
/// their reading order. Each text is marked content the file's structure refers to (a heading,
/// a table's header or data cell, a paragraph) by its number on the page, or an artifact (the
/// page's own heading and footer, a column heading repeated on a later page, lines and boxes).
/// A text whose glyphs do not read back as typed by the fonts' maps alone (another script, a
/// fallback font, a ligature) says what it reads as. Glyphs go as text, one TJ string a line,
/// with a shift only where a glyph's place differs from where the font's widths put it
/// (kerning); lines and boxes as strokes with their widths. The page's layout units map to its
/// media box (in points) by one transformation at the start.
class PdfContent : public PageDevice {
public:
    /// fontFor gives the file's font for a raw font, made at its first use.
    using FontFor = std::function<PdfFont &(const QRawFont &)>;
    /// One text of the page that the file's structure is to reach.
    struct Tagged {
        PagePart part = PagePart::Row;
        int group = 0; // the part of the page it belongs to (a row), counted on the page
        int mcid = -1; // its marked content on the page; -1 for an empty cell
        bool heading = false;
    };

    /// bytes: memory to write into, kept from a page before. tableHead: the column headings
    /// here are the table's header (else a repetition, an artifact). titleSeen: a heading came
    /// before, so the title's texts are paragraphs.
    PdfContent(const QSizeF &pageSize, const QSizeF &mediaBox, FontFor fontFor, std::string bytes,
               bool tableHead, bool titleSeen);

    void beginPart(PagePart part) override;
    void endPart() override;
    void drawText(const ReportPage &page, const ReportPage::Text &text) override;
    void drawLine(const QLineF &line, qreal penWidth) override;
    void drawBox(const QRectF &rect, qreal penWidth) override;

    /// The content: the first length() bytes of the memory handed out (the rest is room).
    size_t length() const { return m_length; }
    std::string takeBytes() { return std::move(m_bytes); }
    const std::vector<Tagged> &tagged() const { return m_tagged; }

private:
    PdfFont &fontOf(const ReportPage &page, int font);
    bool readsAsDrawn(const ReportPage &page, const ReportPage::Text &text);
    void beginMarked(const char *tag, int mcid, const QString *actualText);
    void drawRun(const ReportPage &page, const ReportPage::Run &run);
    void drawShapes(const QRawFont &font, std::span<const quint32> glyphs, std::span<const QPointF> positions,
                    qreal stretch);
    void beginTextObject();
    void endTextObject();
    void usePen(qreal width);
    void beginDecoration();
    void endDecoration();
    /// Room for at least bytes more at the end of what is written.
    char *room(size_t bytes);
    /// Numbers, a blank between them, then the operation's text.
    void put(std::initializer_list<double> numbers, const char *operation);
    void putBytes(QByteArrayView bytes);

    FontFor m_fontFor;
    std::string m_bytes; // as long as its memory: the bytes written are the first m_length
    size_t m_length = 0;
    qreal m_penWidth = -1;
    bool m_tableHead = false;
    bool m_titleSeen = false;
    bool m_inArtifact = false; // the whole part is an artifact
    bool m_inText = false;     // between BT and ET
    PagePart m_part = PagePart::Row;
    int m_group = -1;
    int m_nextMcid = 0;
    const ReportPage *m_fontsOf = nullptr; // the page m_fonts are for
    std::vector<PdfFont *> m_fonts;        // by the page's font, made at first use
    PdfFont *m_textFont = nullptr;         // the text state's font and size
    double m_textSize = 0;
    // The start of the text object's last line, as written, and its stretch (0: none yet).
    double m_lineX = 0;
    double m_lineY = 0;
    qreal m_lineStretch = 0;
    std::vector<Tagged> m_tagged;
};

} // namespace tivelmar
