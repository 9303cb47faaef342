/*
 * Writes one report of the program's report project to a PDF file, and makes or completes that
 * project file when a database is set up. reportCommand finds the report by name and lets the
 * report's connection name decide where its data comes from: a readiness source, an absence source
 * over two tables, or a single table. Whichever it is, writeReportPdf draws from it. Exit code 2
 * stands for a wrong call or an unknown report name, 1 for an error on the way.
 */
#include "reportcommand.h"

#include "toolout.h"

#include "core/errors.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "reports/absencesource.h"
#include "reports/pdfreport.h"
#include "reports/projectfile.h"
#include "reports/projectreader.h"
#include "reports/readinesssource.h"
#include "reports/reporterror.h"
#include "reports/tableconnection.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QIODevice>

namespace tivelmar::dbtool {

namespace {

// The program's two connections and the table files they read; their cursors declare every
// column of the file, in the file's order.
QString tableFileOf(const QString &connection)
{
    // Names match whatever their case. An unknown connection gives an empty string, which
    // reportCommand turns into an error.
    if (connection.compare(u"RvTableConnectionRelAluno", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Alunos.DB");
    if (connection.compare(u"RvTableConnectionPresenca", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Presenca.DB");
    return {};
}

// A missing project file is reported here with the mapped path, so the user sees the place that
// was searched.
ReportProject readProgramProject()
{
    const QString projectFile = projectfile::programProjectFile();
    const std::optional<QString> path = projectfile::resolve(projectFile);
    if (!path)
        throw EReportError(QStringLiteral("The following reporting project does not exist:\n\"%1\"")
                               .arg(QDir::toNativeSeparators(projectfile::mappedPath(projectFile))));
    return projectreader::read(*path);
}

// The absence list measures the students against the attendance entries, both read as the
// program's connection reads them.
void writeAbsences(const ReportDefinition &report, const QString &target)
{
    TTable students;
    students.setObjectName(QStringLiteral("TableAlunos"));
    TTable attendance;
    attendance.setObjectName(QStringLiteral("TablePresenca"));
    // The pairs hold pointers, so the loop sets up the two tables themselves; both read from the
    // same database.
    for (auto [table, file] : {std::pair{&students, "Alunos.DB"}, std::pair{&attendance, "Presenca.DB"}}) {
        table->setDatabaseName(databasesetup::programDatabaseName());
        table->setTableName(QString::fromLatin1(file));
    }
    // The source is given the tables' addresses and is declared after them, so they outlive it.
    // Today's date goes in as well, so the list may differ from one day to the next.
    AbsenceSource source(&students, &attendance, AbsenceSource::configuredDays(), QDate::currentDate());
    writeReportPdf(report, source, target);
}

} // namespace

int reportCommand(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    // The command word counts too, so a report name with spaces has to be quoted in the shell to
    // stay one argument.
    if (arguments.size() != 3) {
        writeLine(err, QStringLiteral("usage: tivelmar-db report NAME FILE.pdf"));
        return 2;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        writeLine(err, QStringLiteral("report: the tool was started without its drawing services"));
        return 1;
    }
    try {
        const ReportProject project = readProgramProject();
        const int chosen = project.find(arguments.at(1));
        // The window falls back on the active report; a script is told instead, so that it never
        // files one report under another's name.
        if (chosen < 0) {
            QStringList names;
            // The full name is added in brackets only when it says something new, so a report is
            // not listed as 'A (A)'.
            for (const ReportDefinition &each : project.reports)
                names.append(each.fullName.isEmpty() || each.fullName == each.name
                                 ? each.name
                                 : QStringLiteral("%1 (%2)").arg(each.name, each.fullName));
            writeLine(err, names.isEmpty()
                               ? QStringLiteral("No report is named %1; the report project %2 holds none.")
                                     .arg(arguments.at(1), project.fileName)
                               : QStringLiteral("No report is named %1; the report project holds: %2.")
                                     .arg(arguments.at(1), names.join(QStringLiteral(", "))));
            return 2;
        }
        const ReportDefinition &report = project.reports.at(chosen);
        // A relative file name is taken from the folder the tool was started in; an absolute one
        // stays as it is.
        const QString target = QDir::current().absoluteFilePath(arguments.at(2));
        // This connection and the next have no table file of their own, so they must be handled
        // before tableFileOf, which would give an empty name and end in the error below.
        if (report.connection.compare(u"RvTableConnectionAptos", Qt::CaseInsensitive) == 0) {
            ReadinessSource readiness(databasesetup::programDatabaseName());
            writeReportPdf(report, readiness, target);
            writeLine(out, QStringLiteral("wrote %1").arg(target));
            return 0;
        }
        if (report.connection.compare(u"RvTableConnectionAusentes", Qt::CaseInsensitive) == 0) {
            writeAbsences(report, target);
            writeLine(out, QStringLiteral("wrote %1").arg(target));
            return 0;
        }
        const QString fileName = tableFileOf(report.connection);
        if (fileName.isEmpty())
            throw EReportError(
                QStringLiteral("Unable to open data connection %1: the report \"%2\" reads from a "
                               "connection this program does not have")
                    .arg(report.connection, report.name));
        TTable table;
        // Takes the file name up to its first point: Alunos.DB gives TableAlunos, the name
        // writeAbsences uses for the same file.
        table.setObjectName(QStringLiteral("Table") + fileName.section(u'.', 0, 0));
        table.setDatabaseName(databasesetup::programDatabaseName());
        table.setTableName(fileName);
        TableConnection connection(&table);
        writeReportPdf(report, connection, target);
        writeLine(out, QStringLiteral("wrote %1").arg(target));
        return 0;
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
}

void initReportProject(QIODevice &out)
{
    const projectfile::WriteResult result =
        projectfile::writeDefaultProject(projectfile::programProjectFile());
    writeLine(out, result.written ? QStringLiteral("made %1").arg(result.path)
                                  : QStringLiteral("kept %1 (it exists already)").arg(result.path));
    // Only a project that was there before is asked for missing reports; one just written is left
    // as it is.
    if (!result.written)
        for (const QString &name : projectfile::addMissingReports(projectfile::programProjectFile()))
            writeLine(out, QStringLiteral("added the report %1 to %2").arg(name, result.path));
}

} // namespace tivelmar::dbtool
