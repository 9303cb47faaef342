#pragma once

#include <QString>
#include <QStringList>

namespace tivelmar::backupleftovers {

/// The name pattern of a restore's staging folder in the backup folder (for QTemporaryDir).
QString stagingTemplate();

/// Removes what operations that died left in the backup folder: the unfinished folders of backups
/// ("<name>.partial"), the staging folders of restores (".restore-*"), backups whose deletion
/// stopped half-way (".removing-<name>"), and backup folders that hold nothing but their manifest
/// or nothing at all. Call only while holding the folder's BackupFolderLock: then no operation
/// that is still running has any of them. Returns the names removed.
QStringList remove(const QString &folder);

/// Deletes one backup of the folder so that a deletion stopped half-way leaves a folder that the
/// next remove() clears, never a backup that looks complete.
void removeBackup(const QString &folder, const QString &name);

} // namespace tivelmar::backupleftovers
