#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tivelmar::projectfile {

/// The report project file the control panel names.
QString programProjectFile();

/// Where a project file name lands, spelled as given ("D:\a\b.rav" is $TIVELMAR_ROOT/D/a/b.rav),
/// mapped as the database folder is.
QString mappedPath(const QString &projectFile);
/// The existing file for that name, every step matched without regard to letter case; std::nullopt
/// when it does not exist.
std::optional<QString> resolve(const QString &projectFile);

struct WriteResult {
    QString path;
    bool written = false; ///< false: a file was there already and stays as it is
};
/// Writes the default project (the two reports of the program) at the mapped path, making its
/// folder; never overwrites an existing file. Throws EReportError when it cannot be written.
WriteResult writeDefaultProject(const QString &projectFile);

/// Adds to an existing project file, after its own reports, each report added to the default
/// project since its first version ("reportAptos", "reportAusentes") that it lacks by name
/// (letter case not counting); the rest of the file stays as written. Returns the names added;
/// nothing for a file that is missing, is no project (its reader says why) or lacks none. Throws
/// EReportError when the file cannot be read or written.
QStringList addMissingReports(const QString &projectFile);

} // namespace tivelmar::projectfile
