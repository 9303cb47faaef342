#include "backup/backupfolderlock.h"

#include "backup/backuperror.h"
#include "core/diskspace.h"
#include "storage/filemodes.h"

#include <QDir>

namespace tivelmar {

BackupFolderLock::BackupFolderLock(const QString &folder)
    : m_lock(QDir(folder).filePath(fileName()))
{
    // Held as long as its program lives, however long a restore takes: never stale by age.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            throw EBackupBusy(
                QStringLiteral("Another program is writing a backup into or restoring from %1").arg(folder));
        throw EBackupError(QStringLiteral("The backup folder %1 cannot be written: %2")
                               .arg(folder, diskspace::folderFailure(folder)));
    }
    filemodes::restrict(QDir(folder).filePath(fileName()));
}

QString BackupFolderLock::fileName()
{
    return QStringLiteral(".tivelmar-backup.lock");
}

} // namespace tivelmar
