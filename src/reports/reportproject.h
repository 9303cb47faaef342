#pragma once

#include "reports/reportdatasource.h"
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <array>

namespace tivelmar {

/// Font of a report element: point size, weight and slant; an empty family takes the default.
struct ReportFont {
    QString family;
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
};

/// One thing a band prints. Positions and sizes are in millimetres from the band's top left.
struct ReportElement {
    enum class Kind { Text, Field, Line, Box, PageNumber, Date, Time, RowCount };
    Kind kind = Kind::Text;
    QRectF rect;
    /// Text: the text itself; PageNumber: "%1" page, "%2" pages; RowCount: "%1" the count.
    QString text;
    QString field;     ///< Field: the connection's column
    QString format;    ///< Field of a date, Date, Time: a QDateTime format; empty takes the locale's
    int decimals = -1; ///< Field of a number: fixed decimals; -1 shows it as the windows do
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    ReportFont font;
    double penWidth = 0.3; ///< Line, Box: millimetres
    QString place;         ///< where it stands in the project file, for messages
};

/// A horizontal strip of the page with its elements.
struct ReportBand {
    enum Kind { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter, KindCount };
    double height = 0; ///< millimetres; 0 when the report has no such band
    QList<ReportElement> elements;
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; ///< millimetres
};

/// One report of a project: what it reads and how it lays its rows out.
struct ReportDefinition {
    QString name;
    QString fullName;
    QString connection;    ///< the data connection's component name (letter case not counting)
    QString filter;        ///< a filter the connection sets on its table for the run; empty for none
    QString index;         ///< the index of the table whose order the rows follow; empty for the table's own
    QList<OrderKey> order; ///< the fields the rows are ordered by (instead of an index); empty for none
    PageSetup page;
    std::array<ReportBand, ReportBand::KindCount> bands;
    QString place;

    const ReportBand &band(ReportBand::Kind kind) const { return bands[kind]; }
};

/// A report project as read from its file.
struct ReportProject {
    QString fileName;
    QList<ReportDefinition> reports;
    QString lastActive; ///< the report the file records as last active; may name none

    /// The first report whose name or full name equals name, letter case not counting; -1 if none.
    int find(const QString &name) const;
    /// The report the file records as last active, else the first; -1 when there is none.
    int initialActive() const;
};

/// Band names as the project file spells them ("title", "pageHeader", ...).
QString bandKeyword(ReportBand::Kind kind);

} // namespace tivelmar
