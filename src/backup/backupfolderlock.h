#pragma once

#include <QLockFile>
#include <QString>

namespace tivelmar {

/// Keeps programs apart in one backup folder: a backup, a rotation or a restore holds it from its
/// start to its end, so whatever temporary folder its holder did not make is a leftover of an
/// operation that died. The operating system lets go of it when its program dies.
class BackupFolderLock {
public:
    /// Takes the lock of an existing folder at once. Throws EBackupBusy while another program
    /// holds it, EBackupError when the folder cannot be written.
    explicit BackupFolderLock(const QString &folder);
    BackupFolderLock(const BackupFolderLock &) = delete;
    BackupFolderLock &operator=(const BackupFolderLock &) = delete;

    static QString fileName();

private:
    QLockFile m_lock;
};

} // namespace tivelmar
