#pragma once

#include <QLineF>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <span>
#include <vector>

namespace tivelmar {

/// The band a part of a page comes from, which tells a reader of the file what it is: the
/// page's own heading and footer, the report's title, the table's column headings, one row of
/// the table, the summary after the last row.
enum class PagePart : quint8 { PageHeader, Title, ColumnHeader, Row, Summary, PageFooter };

/// One laid-out page in layout units (the page's top left at 0,0): its parts in reading order,
/// each with its texts (already turned into glyphs, left to right), lines and boxes. A page is
/// made once by the report generator and painted by drawPage() to every device it goes to, so
/// nothing of the layout (measuring, fitting, glyph choice) is done again when it is previewed,
/// printed or written to a file. Glyphs are kept in arrays of the whole page: a row takes no
/// memory of its own.
class ReportPage {
public:
    /// The characters of a text that a glyph stands for: count of them from the from-th. A
    /// ligature stands for all of its characters; a glyph that only completes a cluster whose
    /// first glyph stands for the characters (a mark drawn apart, a piece of a letter) for none.
    struct Chars {
        quint16 from = 0;
        quint16 count = 0;
    };
    /// Glyphs of one font, each at its place on the page (the start of its baseline), drawn
    /// stretch times their width (narrower, for a text that would not fit its place).
    struct Run {
        int font = 0; // in fonts()
        qreal stretch = 1;
        size_t from = 0; // the glyphs in glyphs(), positions() and chars()
        size_t to = 0;
    };
    /// One text of an element, as typed (a field's value, a heading), and its runs; a text without
    /// runs is an empty field. plain: one glyph a character of the text, in its order, all in one
    /// font.
    struct Text {
        QString text;
        /// The characters as they stand on the line, left to right, where that is not the text's
        /// order (a script written from right to left); null otherwise. Readers of a file put such
        /// a line back in its order themselves.
        QString reading;
        size_t from = 0; // its runs in runs()
        size_t to = 0;
        bool plain = true;
    };
    struct Line {
        QLineF line;
        qreal penWidth = 0;
    };
    struct Box {
        QRectF rect;
        qreal penWidth = 0;
    };
    /// A part of the page: its texts, lines and boxes, up to those of the next part.
    struct Part {
        PagePart kind = PagePart::Row;
        size_t texts = 0;
        size_t lines = 0;
        size_t boxes = 0;
    };

    /// How much a page holds, and room made for as much: the pages of a report are much alike,
    /// and a page made with room enough takes no memory piece by piece.
    struct Room {
        size_t parts = 0, texts = 0, runs = 0, glyphs = 0, lines = 0;
    };
    Room room() const
    {
        return {m_parts.size(), m_texts.size(), m_runs.size(), m_glyphs.size(), m_lines.size()};
    }
    void reserve(const Room &room);

    /// Starts a part of the page: what is added after belongs to it.
    void beginPart(PagePart kind)
    {
        m_parts.push_back({kind, m_texts.size(), m_lines.size(), m_boxes.size()});
    }
    /// Starts a text; its runs follow by addRun().
    void addText(const QString &text, bool plain, const QString &reading = {});
    /// Puts glyphs placed relative to origin, the start of a text's baseline, on the page, each
    /// place stretched from the origin, as part of the last text.
    void addRun(const QPointF &origin, qreal stretch, const QRawFont &font, std::span<const quint32> glyphs,
                std::span<const QPointF> positions, std::span<const Chars> chars);
    void addLine(const QLineF &line, qreal penWidth) { m_lines.push_back({line, penWidth}); }
    void addBox(const QRectF &rect, qreal penWidth) { m_boxes.push_back({rect, penWidth}); }

    const std::vector<Part> &parts() const { return m_parts; }
    const std::vector<QRawFont> &fonts() const { return m_fonts; }
    const std::vector<Text> &texts() const { return m_texts; }
    /// The texts, lines and boxes of the index-th part.
    std::span<const Text> texts(size_t part) const { return range(m_texts, part, &Part::texts); }
    std::span<const Line> lines(size_t part) const { return range(m_lines, part, &Part::lines); }
    std::span<const Box> boxes(size_t part) const { return range(m_boxes, part, &Part::boxes); }
    std::span<const Run> runs(const Text &text) const
    {
        return std::span(m_runs).subspan(text.from, text.to - text.from);
    }
    std::span<const quint32> glyphs(const Run &run) const { return slice(m_glyphs, run); }
    std::span<const QPointF> positions(const Run &run) const { return slice(m_positions, run); }
    std::span<const Chars> chars(const Run &run) const { return slice(m_chars, run); }

private:
    template <typename T>
    std::span<const T> range(const std::vector<T> &all, size_t part, size_t Part::*from) const
    {
        const size_t begin = m_parts.at(part).*from;
        const size_t end = part + 1 < m_parts.size() ? m_parts[part + 1].*from : all.size();
        return std::span(all).subspan(begin, end - begin);
    }
    template <typename T> static std::span<const T> slice(const std::vector<T> &all, const Run &run)
    {
        return std::span(all).subspan(run.from, run.to - run.from);
    }

    std::vector<Part> m_parts;
    std::vector<QRawFont> m_fonts;
    std::vector<Text> m_texts;
    std::vector<Run> m_runs;
    std::vector<quint32> m_glyphs;
    std::vector<QPointF> m_positions;
    std::vector<Chars> m_chars;
    std::vector<Line> m_lines;
    std::vector<Box> m_boxes;
};

} // namespace tivelmar
