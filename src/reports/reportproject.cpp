/*
 * Looks up reports in a loaded project and gives the project file's spelling for band kinds. Both
 * lookups ignore letter case and return an index into reports, or -1.
 */
#include "reports/reportproject.h"

namespace tivelmar {

int ReportProject::find(const QString &name) const
{
    // Both names of one report are tested before the next report, so a full name at index 0 wins
    // over an equal short name at index 1.
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const ReportDefinition &report = reports.at(i);
        if (report.fullName.compare(name, Qt::CaseInsensitive) == 0 ||
            report.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int ReportProject::initialActive() const
{
    if (reports.isEmpty())
        return -1;
    // Only the short name is compared here, unlike in find(); a recorded name that matches none
    // falls through to index 0.
    if (!lastActive.isEmpty()) {
        for (qsizetype i = 0; i < reports.size(); ++i)
            if (reports.at(i).name.compare(lastActive, Qt::CaseInsensitive) == 0)
                return int(i);
    }
    return 0;
}

QString bandKeyword(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::Title:
        return QStringLiteral("title");
    case ReportBand::PageHeader:
        return QStringLiteral("pageHeader");
    case ReportBand::ColumnHeader:
        return QStringLiteral("columnHeader");
    case ReportBand::Detail:
        return QStringLiteral("detail");
    case ReportBand::Summary:
        return QStringLiteral("summary");
    case ReportBand::PageFooter:
        return QStringLiteral("pageFooter");
    case ReportBand::KindCount:
        break;
    }
    // KindCount, the size of the bands array, ends here with a null string.
    return {};
}

} // namespace tivelmar
