#pragma once

#include "backup/backupentry.h"

#include <QList>
#include <QString>

namespace tivelmar {

class BackupStore;

/// What a restore did: the backup put back, the backup the replaced files were kept as (empty
/// name when there were none), and each table's record count before and after (-1: the file was
/// missing or could not be counted).
struct RestoreResult {
    struct Count {
        QString fileName;
        qint64 before = -1;
        qint64 after = -1;
    };
    BackupEntry restored;
    BackupEntry keptAs;
    QList<Count> counts;
};

namespace backuprestore {

/// Puts a backup of the store (by name, or the path of a backup folder) back into the database
/// folder. Checks the backup first and refuses a damaged or incomplete one; refuses while any
/// program holds a record lock or a pending insert on one of the tables; keeps the current files
/// as a backup of their own (kind BeforeRestore) and refuses when that fails; then replaces each
/// table in one transaction, visible at once to programs that have it open. Throws EBackupError
/// saying why; nothing has changed then unless the message says otherwise.
RestoreResult restore(const QString &databaseName, BackupStore &store, const QString &nameOrPath);

} // namespace backuprestore
} // namespace tivelmar
