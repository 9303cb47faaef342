/*
 * Turns a report definition and the rows of a data source into finished pages, with glyphs, lines
 * and boxes at fixed places. start() opens the source, matches the detail fields to its columns,
 * counts the rows and plans how many go on each page; nextPage() follows that plan, moving through
 * the source row by row. Bands are stacked by their heights, and layBand() passes their elements
 * on to become lines, boxes or shaped texts. finish() gives the source back after the last page,
 * or the destructor does after a run that broke off.
 */
#include "reports/reportlayout.h"

#include "reports/reportdatasource.h"
#include "reports/reporterror.h"

#include <algorithm>
#include <cmath>

namespace tivelmar {

namespace {

constexpr double unit = ReportGenerator::unitsPerMillimetre;
// A point is 1/72 inch: a 10 point font is 3.528 mm high, which elementFont() rounds to 353 units.
constexpr double millimetresPerPoint = 25.4 / 72;

QFont elementFont(const ReportFont &font)
{
    QFont result(font.family.isEmpty() ? QStringLiteral("Liberation Sans") : font.family);
    result.setStyleHint(QFont::SansSerif);
    // Report texts are plain Latin lines: skipping the full shaping step makes them much cheaper.
    result.setStyleStrategy(QFont::PreferNoShaping);
    // Pixel sizes in layout units keep the text the same size on every device the page is replayed to.
    result.setPixelSize(std::max(1, int(std::lround(font.pointSize * millimetresPerPoint * unit))));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

PagePart partOf(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::Title:
        return PagePart::Title;
    case ReportBand::PageHeader:
        return PagePart::PageHeader;
    case ReportBand::ColumnHeader:
        return PagePart::ColumnHeader;
    case ReportBand::Summary:
        return PagePart::Summary;
    case ReportBand::PageFooter:
        return PagePart::PageFooter;
    default:
        return PagePart::Row;
    }
}

// The origin is in layout units already. A 30 x 5 mm element at (10, 2) with origin (1000, 2000)
// lands at (2000, 2200), 3000 wide and 500 high.
QRectF inUnits(const QRectF &millimetres, const QPointF &origin)
{
    return {origin.x() + millimetres.x() * unit, origin.y() + millimetres.y() * unit,
            millimetres.width() * unit, millimetres.height() * unit};
}

} // namespace

// Keeps references to the report and the source, so both must outlive the generator. Nothing is
// read from the source before start().
ReportGenerator::ReportGenerator(const ReportDefinition &report, ReportDataSource &source, QLocale locale,
                                 QDateTime printedAt)
    : m_report(report)
    , m_source(source)
    , m_locale(std::move(locale))
    , m_printedAt(std::move(printedAt))
{
    // A band's elements are drawn as they are read: top to bottom, each line left to right, so
    // that a reader of the file (or a voice reading it) meets a row's cells in their order.
    for (int kind = 0; kind < ReportBand::KindCount; ++kind) {
        const QList<ReportElement> &elements = m_report.bands[size_t(kind)].elements;
        std::vector<qsizetype> &order = m_readingOrder[size_t(kind)];
        for (qsizetype i = 0; i < elements.size(); ++i)
            order.push_back(i);
        // Indexes are sorted, not elements, because m_fieldColumns is looked up by an element's
        // place in the definition. Tops are compared exactly: elements at 2.0 and 2.1 mm count as
        // two lines. Elements at the same corner keep the definition's order.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const QRectF &one = elements.at(a).rect;
            const QRectF &other = elements.at(b).rect;
            return one.top() < other.top() || (one.top() == other.top() && one.left() < other.left());
        });
    }
}

ReportGenerator::~ReportGenerator()
{
    finish();
}

// Does nothing before start() or a second time. The flag is set before restore(), so that a
// restore() that throws is not called again by the destructor.
void ReportGenerator::finish()
{
    if (m_started && !m_finished) {
        m_finished = true;
        m_source.restore();
    }
}

QSizeF ReportGenerator::pageSize() const
{
    const QSizeF size = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return size * unit;
}

// The margins are zero because nextPage() and layBand() add the report's margins to the positions
// themselves. An upright A4 sheet gives a pageSize() of 21000 x 29700 units.
QPageLayout ReportGenerator::pageLayout() const
{
    return QPageLayout(QPageSize(m_report.page.size), m_report.page.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void ReportGenerator::start()
{
    // Set before open(), so that a failed open() is still followed by restore().
    m_started = true;
    // Each field is asked for once, letter case aside. With no field in the detail band the list
    // stays empty, which RowRequest takes as all columns.
    QStringList printed;
    for (const ReportElement &element : m_report.band(ReportBand::Detail).elements)
        if (element.kind == ReportElement::Kind::Field &&
            !printed.contains(element.field, Qt::CaseInsensitive))
            printed.append(element.field);
    m_source.open({m_report.filter, m_report.index, m_report.order, printed});
    m_columns = m_source.columns();
    // Non-fields get an entry too, so that an element's index also finds its column. The first
    // column whose name matches wins.
    for (const ReportElement &element : m_report.band(ReportBand::Detail).elements) {
        int column = -1;
        if (element.kind == ReportElement::Kind::Field) {
            for (qsizetype i = 0; i < m_columns.size() && column < 0; ++i)
                if (m_columns.at(i).name.compare(element.field, Qt::CaseInsensitive) == 0)
                    column = int(i);
            if (column < 0)
                throw EReportError(
                    QStringLiteral("The report \"%1\" reads the field \"%2\" (at %3), which the data "
                                   "connection %4 does not offer")
                        .arg(m_report.name, element.field, element.place, m_report.connection));
        }
        m_fieldColumns.push_back(column);
    }
    // Count first, so that every page can say how many there are.
    m_rowCount = int(m_source.rowCount());
    m_rowsPrinted = 0;
    planPages();
    // Counting may have moved the source to its end, as the default rowCount() does.
    m_source.first();
}

// Fills m_rowsOnPage, one entry a page. With 23000 units for rows on the first page, 25000 on
// later ones and a detail band of 500, 100 rows are split into 46, 50 and 4. Without rows there is
// still a first page, with an entry of 0.
void ReportGenerator::planPages()
{
    const QSizeF page = pageSize();
    const QMarginsF margins = m_report.page.margins * unit;
    const auto height = [&](ReportBand::Kind kind) { return m_report.band(kind).height * unit; };
    const double top = margins.top() + height(ReportBand::PageHeader);
    const double bottom = page.height() - margins.bottom() - height(ReportBand::PageFooter);
    const double detail = height(ReportBand::Detail);
    const double firstSpace = bottom - top - height(ReportBand::Title) - height(ReportBand::ColumnHeader);
    const double laterSpace = bottom - top - height(ReportBand::ColumnHeader);
    // Later pages lack only the title, so if a row fits on the first page it fits on them too, and
    // the loop below gets on. The summary must fit on a page without rows, where it may end up.
    if (firstSpace < detail || laterSpace < height(ReportBand::Summary))
        throw EReportError(
            QStringLiteral("The bands of the report \"%1\" do not fit on its page").arg(m_report.name));

    m_rowsOnPage.clear();
    int left = m_rowCount;
    for (;;) {
        const double space = m_rowsOnPage.empty() ? firstSpace : laterSpace;
        // The small addition keeps a row that fits exactly: a space that comes out as
        // 22999.9999999 for rows of 500 still gives 46, not 45.
        const int fits = int(std::floor((space + 1e-6) / detail));
        const int rows = std::min(fits, left);
        left -= rows;
        m_rowsOnPage.push_back(rows);
        if (left == 0) {
            // 96 rows split into 46 and 50 fill the second page to its end, so a third entry of 0
            // makes room for the summary.
            if (space - rows * detail + 1e-6 < height(ReportBand::Summary))
                m_rowsOnPage.push_back(0); // the summary goes on a page of its own
            break;
        }
    }
}

ReportPage ReportGenerator::nextPage()
{
    ReportPage page;
    if (atEnd())
        return page;
    page.reserve(m_lastRoom);
    const int pageNumber = m_pageIndex + 1;
    const QMarginsF margins = m_report.page.margins * unit;
    double top = margins.top();
    top += layBand(page, ReportBand::PageHeader, top, pageNumber);
    if (pageNumber == 1)
        top += layBand(page, ReportBand::Title, top, pageNumber);
    top += layBand(page, ReportBand::ColumnHeader, top, pageNumber);
    // The plan rests on the count made by start(); if the source ends sooner, the page is shorter
    // and the number of pages stays as planned.
    for (int row = 0; row < m_rowsOnPage[m_pageIndex] && !m_source.atEnd(); ++row) {
        top += layBand(page, ReportBand::Detail, top, pageNumber);
        ++m_rowsPrinted;
        m_source.next();
    }
    // Laid after the last rows, so that a row count in the summary reads the final m_rowsPrinted.
    if (pageNumber == pageCount())
        layBand(page, ReportBand::Summary, top, pageNumber);
    // Placed up from the bottom margin, so that the footer stands at the same height on a page
    // that is not full.
    const double footer = m_report.band(ReportBand::PageFooter).height * unit;
    layBand(page, ReportBand::PageFooter, pageSize().height() - margins.bottom() - footer, pageNumber);
    ++m_pageIndex;
    m_lastRoom = page.room();
    if (atEnd())
        finish();
    return page;
}

// Returns the band's full height, whatever its elements cover, since planPages() counted on that
// height. The part is begun even for a band without elements.
double ReportGenerator::layBand(ReportPage &page, ReportBand::Kind kind, double top, int pageNumber)
{
    const ReportBand &band = m_report.band(kind);
    page.beginPart(partOf(kind));
    const QPointF origin(m_report.page.margins.left() * unit, top);
    for (const qsizetype i : m_readingOrder[kind]) {
        const ReportElement &element = band.elements.at(i);
        if (element.kind == ReportElement::Kind::Field) {
            layText(page, element, inUnits(element.rect, origin),
                    fieldText(m_fieldColumns.at(size_t(i)), element));
        } else {
            layElement(page, element, origin, pageNumber);
        }
    }
    return band.height * unit;
}

void ReportGenerator::layElement(ReportPage &page, const ReportElement &element, const QPointF &origin,
                                 int pageNumber)
{
    const QRectF rect = inUnits(element.rect, origin);
    switch (element.kind) {
    case ReportElement::Kind::Line:
        // The line runs from the top left to the bottom right corner: a rectangle of zero height
        // gives a horizontal rule.
        page.addLine(QLineF(rect.topLeft(), rect.bottomRight()), element.penWidth * unit);
        return;
    case ReportElement::Kind::Box:
        page.addBox(rect, element.penWidth * unit);
        return;
    default:
        break;
    }
    layText(page, element, rect, elementText(element, pageNumber));
}

// Short dates are kept in 4096 slots, chosen by the day modulo 4096: 1 January 2024 is Julian day
// 2460311 and goes to slot 2711. Days 4096 apart share a slot and replace each other, which the
// stored day reveals. Dates with a format of their own bypass the slots, which do not record a
// format.
QString ReportGenerator::fieldText(int column, const ReportElement &element)
{
    const QVariant value = m_source.value(column);
    const ReportColumn &kind = m_columns.at(column);
    if (kind.kind != FieldKind::Date || !element.format.isEmpty() || value.isNull())
        return valueText(value, kind, element, m_locale);
    const qint64 day = value.toDate().toJulianDay();
    DateText &known = m_dateTexts[size_t(day) % m_dateTexts.size()];
    if (known.day != day)
        known = {day, valueText(value, kind, element, m_locale)};
    return known.text;
}

TextShaper &ReportGenerator::shaperFor(const ReportFont &font)
{
    // Elements live as long as the report, so their fonts are known by address.
    auto &shaper = m_shapers[&font];
    if (!shaper)
        shaper = std::make_unique<TextShaper>(elementFont(font));
    return *shaper;
}

void ReportGenerator::layText(ReportPage &page, const ReportElement &element, const QRectF &rect,
                              const QString &text)
{
    if (text.isEmpty()) {
        // An empty field is still a cell of its row, so that the cells after it keep their column.
        if (element.kind == ReportElement::Kind::Field)
            page.addText(text, true);
        return;
    }
    TextShaper &shaper = shaperFor(element.font);
    const TextShaper::Shaped &shaped = shaper.shape(text);
    // One line, placed by its alignment; a text wider than its place is drawn narrower to fill
    // it, never cut: a printed list must not lose part of a name.
    qreal x = rect.left();
    // A text 5000 wide in a place 4000 wide gets stretch 0.8 and starts at the left edge whatever
    // its alignment. One 1500 wide in a place from 1000 to 5000 starts at 3500 when aligned right
    // and at 2250 when centred.
    qreal stretch = 1;
    if (shaped.width > rect.width())
        stretch = rect.width() / shaped.width;
    else if (element.alignment & Qt::AlignRight)
        x = rect.right() - shaped.width;
    else if (element.alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - shaped.width) / 2;
    const qreal baseline = rect.center().y() + shaper.baselineBelowMiddle();
    // The text comes first because addRun() attaches each run to the last text added.
    page.addText(shaped.text, shaped.plain, shaped.reading);
    for (const TextShaper::Run &run : shaped.runs)
        page.addRun(QPointF(x, baseline), stretch, run.font, run.glyphs, run.positions, run.chars);
}

QString ReportGenerator::elementText(const ReportElement &element, int pageNumber) const
{
    // Puts the value in place of every %1; a text without one gets it at the end, so that "Rows: "
    // and 12 give "Rows: 12".
    const auto filled = [&](const QString &value) {
        return element.text.contains(QLatin1String("%1"))
                   ? QString(element.text).replace(QLatin1String("%1"), value)
                   : (element.text.isEmpty() ? value : element.text + value);
    };
    switch (element.kind) {
    case ReportElement::Kind::Text:
        return element.text;
    case ReportElement::Kind::PageNumber:
        return QString(element.text)
            .replace(QLatin1String("%1"), QString::number(pageNumber))
            .replace(QLatin1String("%2"), QString::number(pageCount()));
    case ReportElement::Kind::RowCount:
        // On the last page, the rows printed; before it, the rows the report will print.
        return filled(QString::number(pageNumber == pageCount() ? m_rowsPrinted : m_rowCount));
    case ReportElement::Kind::Date:
        return filled(element.format.isEmpty() ? fieldtext::formatDate(m_printedAt.date(), m_locale)
                                               : m_locale.toString(m_printedAt.date(), element.format));
    case ReportElement::Kind::Time:
        return filled(m_locale.toString(m_printedAt.time(), element.format.isEmpty()
                                                                ? m_locale.timeFormat(QLocale::ShortFormat)
                                                                : element.format));
    default:
        return {};
    }
}

QString ReportGenerator::valueText(const QVariant &value, const ReportColumn &column,
                                   const ReportElement &element, const QLocale &locale)
{
    if (value.isNull())
        return {};
    switch (column.kind) {
    case FieldKind::Number:
        // The element's decimals win over the column's digits: with 2, 1234.5 is written 1.234,50
        // in a Brazilian locale. Negative decimals leave the form to formatNumber().
        return element.decimals >= 0 ? locale.toString(value.toDouble(), 'f', element.decimals)
                                     : fieldtext::formatNumber(value.toDouble(), locale, column.digits);
    case FieldKind::Date:
        return element.format.isEmpty() ? fieldtext::formatDate(value.toDate(), locale)
                                        : locale.toString(value.toDate(), element.format);
    case FieldKind::Text:
        break;
    }
    return value.toString();
}

} // namespace tivelmar
