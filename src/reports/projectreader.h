#pragma once

#include "reports/reportproject.h"

#include <QByteArray>
#include <QString>

namespace tivelmar::projectreader {

/// Reads a report project file (format in docs/report-project.md). Throws EReportError naming the
/// file and the place: line and column for text that is not JSON, the path of the value
/// ("reports[0].bands.detail.elements[2]") for a value the format does not take, an unknown band,
/// element type or setting included.
ReportProject read(const QString &path);
/// The same for text already in memory; fileName only names it in messages.
ReportProject parse(const QByteArray &text, const QString &fileName);

/// Line and column (both from 1) of a character offset into the text.
std::pair<int, int> lineAndColumn(const QByteArray &text, qsizetype offset);

} // namespace tivelmar::projectreader
