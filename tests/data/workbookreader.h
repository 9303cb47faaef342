/*
 * Parses three XML parts of an .xlsx once, in the constructor; the public methods then only look
 * values up. Shared strings and styles are read before the sheet because readCell() resolves a
 * cell's string and style indexes as it meets them. Cells are kept by reference such as "B3", and
 * row 1 also fills the map from header text to column letters. A lookup that finds nothing gives a
 * default WorkbookCell.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtGui/private/qzipreader_p.h>

namespace tivelmar::test {

/// One cell of a worksheet as the file stores it.
struct WorkbookCell {
    QString type;      ///< the cell's t attribute: "inlineStr" or "s" for text, empty for a number
    QString text;      ///< the text, or the number as written
    QString format;    ///< its style's number format ("dd/mm/yyyy", "@"), empty for General
    bool bold = false; ///< its style's font is bold
    // Set by an f element; text then holds the result stored beside it, not the formula.
    bool formula = false;
};

/// The first worksheet of an .xlsx file, read from its XML parts: the cells by the name of their
/// column's header (row 1) and row number, the frozen rows and the column widths.
class WorkbookReader {
public:
    explicit WorkbookReader(const QString &path)
    {
        QZipReader zip(path);
        m_valid = zip.status() == QZipReader::NoError;
        readStrings(zip.fileData(QStringLiteral("xl/sharedStrings.xml")));
        readStyles(zip.fileData(QStringLiteral("xl/styles.xml")));
        readSheet(zip.fileData(QStringLiteral("xl/worksheets/sheet1.xml")));
    }
    bool isValid() const { return m_valid && !m_cells.isEmpty(); }
    /// The cell of the column headed `header` in row `row` (row 1 is the header).
    WorkbookCell cell(const QString &header, int row) const
    {
        // With "Name" heading column C, row 5 looks up "C" + "5" = "C5". An unknown header leaves
        // just "5", which matches no cell.
        return m_cells.value(m_columnOf.value(header) + QString::number(row));
    }
    WorkbookCell cellAt(const QString &reference) const { return m_cells.value(reference); }
    QStringList headers() const { return m_headers; }
    int frozenRows() const { return m_frozenRows; }
    QList<double> widths() const { return m_widths; }

private:
    static QString columnLetters(const QString &reference)
    {
        QString letters;
        for (const QChar c : reference)
            if (c.isLetter())
                letters += c;
        return letters;
    }

    // An empty si still adds an entry, since cells refer to these strings by position.
    void readStrings(const QByteArray &xml)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"si")
                m_strings.append(readText(reader, u"si"));
        }
    }

    // The text of the <t> elements inside the element the reader stands on.
    static QString readText(QXmlStreamReader &reader, QStringView end)
    {
        // Rich text is split into runs with a t each, so "Ka" and "rate" join to "Karate".
        QString text;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"t")
                text += reader.readElementText();
            else if (reader.isEndElement() && reader.name() == end)
                break;
        }
        return text;
    }

    void readStyles(const QByteArray &xml)
    {
        // Built-in formats are used by id without a numFmt element, so these are seeded; an id
        // found nowhere gives an empty format.
        QHash<int, QString> formats{
            {0, QString()}, {14, QStringLiteral("m/d/yyyy")}, {49, QStringLiteral("@")}};
        QList<bool> boldFonts;
        QXmlStreamReader reader(xml);
        // Both cellStyleXfs and cellXfs hold xf elements, but a cell's s counts only those in
        // cellXfs.
        QString section;
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            // Each xf is resolved on the spot, so number formats and fonts must precede cellXfs.
            // With a plain font then a bold one, fontId 1 gives true.
            const auto name = reader.name();
            if (name == u"numFmt")
                formats.insert(reader.attributes().value(QLatin1StringView("numFmtId")).toInt(),
                               reader.attributes().value(QLatin1StringView("formatCode")).toString());
            else if (name == u"fonts" || name == u"cellXfs" || name == u"cellStyleXfs")
                section = name.toString();
            else if (name == u"font" && section == u"fonts")
                boldFonts.append(false);
            else if (name == u"b" && section == u"fonts" && !boldFonts.isEmpty())
                boldFonts.last() = true;
            else if (name == u"xf" && section == u"cellXfs")
                m_styles.append(
                    {formats.value(reader.attributes().value(QLatin1StringView("numFmtId")).toInt()),
                     boldFonts.value(reader.attributes().value(QLatin1StringView("fontId")).toInt())});
        }
    }

    void readSheet(const QByteArray &xml)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            const QXmlStreamAttributes attributes = reader.attributes();
            // ySplit counts rows only when the pane is frozen; otherwise it is a distance.
            if (reader.name() == u"pane" && attributes.value(QLatin1StringView("state")) == u"frozen")
                m_frozenRows = attributes.value(QLatin1StringView("ySplit")).toInt();
            else if (reader.name() == u"col")
                m_widths.append(attributes.value(QLatin1StringView("width")).toDouble());
            else if (reader.name() == u"c")
                readCell(reader, attributes);
        }
    }

    void readCell(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes)
    {
        const QString reference = attributes.value(QLatin1StringView("r")).toString();
        WorkbookCell cell;
        cell.type = attributes.value(QLatin1StringView("t")).toString();
        // A cell without s converts to 0 and takes the first style, the default one.
        const auto style = m_styles.value(attributes.value(QLatin1StringView("s")).toInt());
        cell.format = style.first;
        cell.bold = style.second;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == u"c")
                break;
            if (!reader.isStartElement())
                continue;
            if (reader.name() == u"f")
                cell.formula = true;
            else if (reader.name() == u"v")
                cell.text = reader.readElementText();
            else if (reader.name() == u"t")
                cell.text += reader.readElementText();
        }
        // Here v held an index: "2" becomes the third shared string. This must come before the
        // header step, or columns would be filed under index numbers.
        if (cell.type == u"s")
            cell.text = m_strings.value(cell.text.toInt());
        // Picks out row 1: "A1" is one letter plus one digit, while "A11" also ends in 1 but has
        // two digits.
        if (reference.endsWith(u"1") && columnLetters(reference).size() == reference.size() - 1) {
            m_headers.append(cell.text);
            m_columnOf.insert(cell.text, columnLetters(reference));
        }
        m_cells.insert(reference, cell);
    }

    bool m_valid = false;
    QStringList m_strings;
    QList<std::pair<QString, bool>> m_styles;
    QHash<QString, WorkbookCell> m_cells;
    // When a header repeats, the later column replaces the earlier one here, while m_headers keeps
    // both.
    QHash<QString, QString> m_columnOf;
    QStringList m_headers;
    int m_frozenRows = 0;
    // One entry per col element in file order, so an element that spans three columns adds a
    // single width.
    QList<double> m_widths;
};

} // namespace tivelmar::test
