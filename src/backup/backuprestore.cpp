#include "backup/backuprestore.h"

#include "backup/backuperror.h"
#include "backup/backupfolderlock.h"
#include "backup/backupleftovers.h"
#include "backup/backupstore.h"
#include "backup/serverbackup.h"
#include "backup/tablefilerestore.h"
#include "backup/tablesnapshot.h"
#include "core/diskspace.h"
#include "engines/sqlite/databasesetup.h"
#include "engines/sqlite/recordlockfile.h"
#include "storage/databasefolder.h"
#include "storage/databaselocation.h"
#include "storage/filemodes.h"
#include "storage/tableschemas.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <future>
#include <memory>
#include <vector>

namespace tivelmar::backuprestore {

namespace {

QString livePath(const QString &folder, const TableSpec &spec)
{
    return databasefolder::findEntry(folder, spec.fileName).value_or(QDir(folder).filePath(spec.fileName));
}

// Table locks on every table file for the whole restore: nobody edits or inserts meanwhile.
class TableLocks {
public:
    void lockAll(const QString &folder)
    {
        for (const TableSpec &spec : tableschemas::all()) {
            auto lock = std::make_unique<RecordLockFile>(livePath(folder, spec));
            bool locked = false;
            try {
                locked = lock->tryLockTable();
            } catch (const Exception &error) {
                throw EBackupError(
                    QStringLiteral("Restore refused: %1 cannot be locked (%2); nothing was changed")
                        .arg(spec.fileName, error.message()));
            }
            if (!locked)
                throw EBackupError(
                    QStringLiteral(
                        "Restore refused: a record of %1 is being edited or inserted in a program. "
                        "Save or cancel it there and try again; nothing was changed")
                        .arg(spec.fileName));
            m_locks.push_back(std::move(lock));
        }
    }
    ~TableLocks()
    {
        for (const auto &lock : m_locks)
            lock->unlockTable();
    }

private:
    std::vector<std::unique_ptr<RecordLockFile>> m_locks;
};

} // namespace

RestoreResult restore(const QString &databaseName, BackupStore &store, const QString &nameOrPath)
{
    RestoreResult result;
    const std::optional<BackupEntry> entry = store.find(nameOrPath);
    if (!entry)
        throw EBackupError(
            QStringLiteral("There is no complete backup %1 in %2; 'tivelmar-db backups' lists them")
                .arg(nameOrPath, store.folder()));
    result.restored = *entry;
    // From here to the end no backup or other restore writes into the backup folder, and what an
    // earlier restore left there when it died is cleared.
    const std::shared_ptr<BackupFolderLock> held = store.hold();

    // A backup's file the program could not open is refused before anything is replaced.
    const auto backupFile = [&entry](const TableSpec &spec) {
        const BackupTable *table = entry->table(spec.fileName);
        return QDir(entry->path).filePath(table ? table->fileName : spec.fileName);
    };
    const auto checkOpens = [&] {
        for (const TableSpec &spec : tableschemas::all()) {
            if (!entry->table(spec.fileName))
                continue; // a table added since: the backup's verification tells whether it may lack it
            try {
                tablefilerestore::checkOpensAsTheProgram(backupFile(spec), spec);
            } catch (const Exception &error) {
                throw EBackupError(QStringLiteral("The backup %1 cannot be restored: %2; nothing was changed")
                                       .arg(entry->name, error.message()));
            }
        }
    };
    // The records' indexes are built anew from the records, so the quick check of every page and
    // record is the check a backup needs here.
    const auto verified = [&entry] { BackupStore::verify(*entry, {}, true); };

    const DatabaseLocation location = DatabaseLocation::current();
    if (location.isServer()) {
        verified();
        checkOpens();
        return servermodule::backup().restore(*location.server(), store, *entry);
    }

    const QString folder =
        databasefolder::resolve(databaseName).value_or(databasefolder::mappedPath(databaseName));
    // The backup is checked while the current files are kept: the two read different files.
    std::future<void> verifying = std::async(std::launch::async, verified);
    // Whatever goes wrong from here, the check's thread ends before the backup is let go.
    const auto settled = qScopeGuard([&verifying] {
        if (verifying.valid())
            verifying.wait();
    });
    try {
        checkOpens();
    } catch (const EBackupError &) {
        verifying.get(); // a damaged file is named as such first
        throw;
    }
    if (!filemodes::makeFolder(folder))
        throw EBackupError(QStringLiteral("Cannot make the database folder %1: %2")
                               .arg(folder, diskspace::folderFailure(folder)));

    TableLocks locks;
    locks.lockAll(folder);

    bool anyLive = false;
    for (const TableSpec &spec : tableschemas::all())
        anyLive = anyLive || QFileInfo::exists(livePath(folder, spec));
    if (anyLive) {
        SqliteSnapshotSource current(folder);
        try {
            result.keptAs = store.make(current, BackupKind::BeforeRestore);
        } catch (const Exception &error) {
            throw EBackupError(
                QStringLiteral(
                    "The current table files could not be kept as a backup, so nothing was restored: %1")
                    .arg(error.message()));
        }
    }
    try {
        verifying.get();
    } catch (...) {
        // Nothing is replaced, so nothing needs keeping.
        if (!result.keptAs.name.isEmpty())
            backupleftovers::removeBackup(store.folder(), result.keptAs.name);
        throw;
    }

    QList<tablefilerestore::Replacement> files;
    for (const TableSpec &spec : tableschemas::all()) {
        const BackupTable *kept = result.keptAs.table(spec.fileName);
        // The counts as the copies and the manifest have them: no file is read again to count.
        const qint64 before = kept ? kept->rows : -1;
        if (!entry->table(spec.fileName)) { // a table added after the backup was taken stays as it is
            result.counts.append({spec.fileName, before, before});
            continue;
        }
        files.append({&spec, livePath(folder, spec), backupFile(spec), kept && kept->damaged});
        result.counts.append({spec.fileName, before, entry->rows(spec.fileName)});
    }
    try {
        tablefilerestore::replaceAll(files);
    } catch (const Exception &error) {
        throw EBackupError(
            QStringLiteral("The table files could not be replaced (%1); nothing was changed. The "
                           "files as they were are kept in the backup %2")
                .arg(error.message(), result.keptAs.name));
    }
    // A backup of an earlier layout is brought to the current one, as a start would.
    databasesetup::upgradeLayout(databaseName);
    return result;
}

} // namespace tivelmar::backuprestore
