/*
 * Loads a report project on first use and runs one of its reports. Selecting and executing both go
 * through open, which does its work once; the active report is an index into the loaded project.
 * execute finds the report's data connection by component name and hands both to ReportRun. While
 * a run is going on, a further request only raises the status window.
 */
#include "reports/trvproject.h"

#include "reports/projectfile.h"
#include "reports/projectreader.h"
#include "reports/reporterror.h"
#include "reports/reportrun.h"
#include "reports/trvtableconnection.h"
#include "toolkit/tform.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>

namespace tivelmar {

TRvProject::TRvProject(QObject *parent)
    : QObject(parent)
{}

TRvProject::~TRvProject() = default;

void TRvProject::open()
{
    // Once loaded, the project stays: a later change of the file name does not cause another read.
    if (m_project)
        return;
    // A project made before a report was added gets it; a file that cannot be written is read as it is.
    try {
        projectfile::addMissingReports(m_projectFile);
    } catch (const Exception &) {
    }
    const std::optional<QString> path = projectfile::resolve(m_projectFile);
    if (!path)
        throw EReportError(QStringLiteral("The following reporting project does not exist:\n\"%1\"")
                               .arg(QDir::toNativeSeparators(projectfile::mappedPath(m_projectFile))));
    ReportProject project = projectreader::read(*path);
    // Nothing is stored until the reader has returned, so a file it refuses leaves the project
    // unopened and the next call tries again.
    m_active = project.initialActive();
    m_project = std::move(project);
}

bool TRvProject::selectReport(const QString &name, bool fullName)
{
    open();
    for (qsizetype i = 0; i < m_project->reports.size(); ++i) {
        const ReportDefinition &report = m_project->reports.at(i);
        // The short name matches even when fullName is set, and the first report in file order
        // that fits either way wins.
        if ((fullName && report.fullName.compare(name, Qt::CaseInsensitive) == 0) ||
            report.name.compare(name, Qt::CaseInsensitive) == 0) {
            m_active = int(i);
            return true;
        }
    }
    return false;
}

const ReportDefinition *TRvProject::activeReport() const
{
    // The index is checked here because a project may hold no reports; the pointer returned points
    // into m_project.
    if (!m_project || m_active < 0 || m_active >= m_project->reports.size())
        return nullptr;
    return &m_project->reports.at(m_active);
}

TRvTableConnection *TRvProject::findConnection(const QString &name) const
{
    const auto matching = [&](const QObject *object) {
        return object->objectName().compare(name, Qt::CaseInsensitive) == 0;
    };
    // Components of open forms come first, so a connection there wins over one of the same name
    // under this object's parent.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (const auto *form = qobject_cast<TForm *>(window)) {
            for (QObject *component : form->components())
                if (auto *connection = qobject_cast<TRvTableConnection *>(component);
                    connection && matching(connection))
                    return connection;
        }
    }
    // A project made outside a window definition finds connections beside it.
    if (parent())
        for (auto *connection : parent()->findChildren<TRvTableConnection *>())
            if (matching(connection))
                return connection;
    return nullptr;
}

void TRvProject::execute()
{
    if (m_running) {
        bringRunForward(); // one run at a time: its status window keeps the loop going
        return;
    }
    open();
    const ReportDefinition *report = activeReport();
    if (!report)
        throw EReportError(
            QStringLiteral("The report project \"%1\" holds no report").arg(m_project->fileName));
    TRvTableConnection *connection = findConnection(report->connection);
    if (!connection)
        throw EReportError(QStringLiteral("Unable to open data connection %1: the report \"%2\" reads from a "
                                          "connection this program does not have")
                               .arg(report->connection, report->name));
    // Set only after the report and connection are found, so that a refusal above leaves no run
    // marked. The guard clears the mark and the window pointer however the run ends, by an
    // exception too; otherwise each later request would be taken for a second one.
    m_running = true;
    const auto running = qScopeGuard([this] {
        m_running = false;
        m_statusWindow.clear();
    });
    ReportRun::run(*report, *connection, &m_statusWindow);
}

void TRvProject::bringRunForward()
{
    // The guarded pointer turns null when the window is destroyed, so a run without a window on
    // screen is passed over.
    if (!m_running || !m_statusWindow || !m_statusWindow->isVisible())
        return;
    m_statusWindow->raise();
    m_statusWindow->activateWindow();
}

} // namespace tivelmar
