#pragma once

#include "reports/reportdatasource.h"
#include "reports/reportpage.h"
#include "reports/reportproject.h"
#include "reports/textshaper.h"

#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QSizeF>
#include <array>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tivelmar {

/// Lays the rows of one report out into pages, one page at a time, each a ReportPage in layout
/// units (hundredths of a millimetre, the page's top left at 0,0). start() opens the source,
/// checks the report's fields against its columns and counts the rows, so that the number of
/// pages is known before the first page is made; nextPage() then reads the rows of one page.
/// Memory stays the same whatever the number of rows. The source is restored by finish() or,
/// at the latest, when the generator goes (also after an error).
class ReportGenerator {
public:
    static constexpr double unitsPerMillimetre = 100;

    ReportGenerator(const ReportDefinition &report, ReportDataSource &source, QLocale locale,
                    QDateTime printedAt = QDateTime::currentDateTime());
    ~ReportGenerator();
    ReportGenerator(const ReportGenerator &) = delete;
    ReportGenerator &operator=(const ReportGenerator &) = delete;

    /// Throws EReportError for a field the source does not offer or a band that does not fit on
    /// the page, and whatever the source throws.
    void start();
    int pageCount() const { return int(m_rowsOnPage.size()); }
    int rowCount() const { return m_rowCount; }
    int pagesMade() const { return m_pageIndex; }
    bool atEnd() const { return m_pageIndex >= pageCount(); }
    ReportPage nextPage();
    /// Restores the source now; nothing more is read.
    void finish();

    /// The page in layout units, and its layout for a device.
    QSizeF pageSize() const;
    QPageLayout pageLayout() const;

    /// A field's value as the program's windows show it (with the element's format, if any).
    static QString valueText(const QVariant &value, const ReportColumn &column, const ReportElement &element,
                             const QLocale &locale);

private:
    void planPages();
    double layBand(ReportPage &page, ReportBand::Kind kind, double top, int pageNumber);
    void layElement(ReportPage &page, const ReportElement &element, const QPointF &origin, int pageNumber);
    QString elementText(const ReportElement &element, int pageNumber) const;
    void layText(ReportPage &page, const ReportElement &element, const QRectF &rect, const QString &text);
    TextShaper &shaperFor(const ReportFont &font);
    QString fieldText(int column, const ReportElement &element);

    const ReportDefinition &m_report;
    ReportDataSource &m_source;
    QLocale m_locale;
    QDateTime m_printedAt;
    QList<ReportColumn> m_columns;
    std::vector<int> m_fieldColumns; // per detail element: its column, -1 for non-fields
    // Per band, its elements' indexes in reading order.
    std::array<std::vector<qsizetype>, ReportBand::KindCount> m_readingOrder;
    std::vector<int> m_rowsOnPage;
    // One per font of the report, made at its first text: making a font is dear.
    std::unordered_map<const ReportFont *, std::unique_ptr<TextShaper>> m_shapers;
    // Dates in the short format as last written, by day: working the locale's pattern out is
    // dearer than the rest of a field.
    struct DateText {
        qint64 day = std::numeric_limits<qint64>::min();
        QString text;
    };
    std::array<DateText, 4096> m_dateTexts;
    ReportPage::Room m_lastRoom; // what the page before held
    int m_rowCount = 0;
    int m_rowsPrinted = 0;
    int m_pageIndex = 0;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace tivelmar
