#pragma once

#include <QStringList>
#include <optional>

class QIODevice;

namespace tivelmar::dbtool::backupcommands {

/// The database tool's backup commands on the program's database:
///   backup [FOLDER]  take a backup now, into FOLDER or the backup folder, then rotate that folder
///   backups [FOLDER] list the complete backups: name, date, students, instructors, entries, size
///   restore NAME     put a backup back (NAME as listed, or the path of a backup folder)
/// Returns the exit code (0 done, 1 refused or failed, told on err), or std::nullopt when the
/// arguments are no backup command.
std::optional<int> run(const QString &databaseName, const QStringList &arguments, QIODevice &out,
                       QIODevice &err);

/// The usage lines of these commands.
QString usage();

} // namespace tivelmar::dbtool::backupcommands
