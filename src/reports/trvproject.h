#pragma once

#include "core/component.h"
#include "reports/reportproject.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tivelmar {

class TRvTableConnection;

/// A report project component: reads its project file at the first request (once per program
/// run), selects reports by name and runs the active one through the output options, status and
/// preview windows.
class TRvProject : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QString ProjectFile READ projectFile WRITE setProjectFile)
public:
    explicit TRvProject(QObject *parent = nullptr);
    ~TRvProject() override;

    QString projectFile() const { return m_projectFile; }
    void setProjectFile(const QString &file) { m_projectFile = file; }

    /// Reads the project unless it is open. A missing file raises "The following reporting project
    /// does not exist:", a line break and the path looked at in double quotes; the project stays
    /// unopened. A malformed file raises the reader's EReportError.
    void open();
    bool isOpen() const { return m_project.has_value(); }
    const ReportProject *project() const { return m_project ? &*m_project : nullptr; }

    /// Opens the project if need be and makes the first report whose name (or, with fullName,
    /// whose full name) equals name, letter case not counting, the active one. False when none
    /// matched; the active report then stays.
    bool selectReport(const QString &name, bool fullName);
    /// The report the next run prints; nullptr when the project has none (or is not open).
    const ReportDefinition *activeReport() const;

    /// Runs the active report; returns when the run is over (cancelled runs end quietly). A
    /// request while a run is being generated starts no second run: it brings the running one's
    /// status window forward and returns at once. Throws for a missing connection or field and
    /// for errors reading the data; the tables are restored.
    void execute();
    bool isRunning() const { return m_running; }
    /// Raises and activates the running report's status window (nothing when none runs).
    void bringRunForward();

    /// The connection of that component name in the program's windows, letter case not counting.
    TRvTableConnection *findConnection(const QString &name) const;

private:
    QString m_projectFile;
    std::optional<ReportProject> m_project;
    int m_active = -1;
    bool m_running = false;
    QPointer<QWidget> m_statusWindow;
};

} // namespace tivelmar
