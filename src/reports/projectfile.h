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

/// Adds to an existing project file each report that the program's default project gained after
/// its first version and that the file has no report of (by name, letter case not counting),
/// after its own reports, which stay as written. Returns
/// the names added (none when the file is missing or complete). Throws EReportError when the file
/// is not a project or cannot be written.
QStringList addMissingReports(const QString &projectFile);

} // namespace tivelmar::projectfile
