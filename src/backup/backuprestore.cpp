#include "backup/backuprestore.h"

#include "backup/backuperror.h"
#include "backup/backupfolderlock.h"
#include "backup/backupleftovers.h"
#include "backup/backupstore.h"
#include "backup/serverbackup.h"
#include "backup/tablefilerestore.h"
#include "backup/tablesnapshot.h"
#include "data/databasefolder.h"
#include "data/databaselocation.h"
#include "data/filemodes.h"
#include "data/sqlite/recordlockfile.h"
#include "data/sqlite/sqliteconnection.h"
#include "data/tableschemas.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace tivelmar::backuprestore {

namespace {

QString livePath(const QString &folder, const TableSpec &spec)
{
    return databasefolder::findEntry(folder, spec.fileName).value_or(QDir(folder).filePath(spec.fileName));
}

qint64 countRows(const QString &path, const TableSpec &spec)
{
    if (!QFileInfo::exists(path))
        return -1;
    try {
        SqliteConnection file(path, SqliteConnection::Mode::ReadOnly);
        return file.rowCount(spec.tableName);
    } catch (const Exception &) {
        return -1;
    }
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
    BackupStore::verify(*entry);

    // A backup's file the program could not open is refused before anything is replaced.
    for (const TableSpec &spec : tableschemas::all()) {
        try {
            tablefilerestore::checkOpensAsTheProgram(
                QDir(entry->path).filePath(entry->table(spec.fileName)->fileName), spec);
        } catch (const Exception &error) {
            throw EBackupError(QStringLiteral("The backup %1 cannot be restored: %2; nothing was changed")
                                   .arg(entry->name, error.message()));
        }
    }

    const DatabaseLocation location = DatabaseLocation::current();
    if (location.isServer())
        return servermodule::backup().restore(*location.server(), store, *entry);

    const QString folder =
        databasefolder::resolve(databaseName).value_or(databasefolder::mappedPath(databaseName));
    if (!filemodes::makeFolder(folder))
        throw EBackupError(QStringLiteral("Cannot make the database folder %1").arg(folder));

    TableLocks locks;
    locks.lockAll(folder);

    bool anyLive = false;
    for (const TableSpec &spec : tableschemas::all()) {
        const QString path = livePath(folder, spec);
        result.counts.append({spec.fileName, countRows(path, spec), -1});
        anyLive = anyLive || QFileInfo::exists(path);
    }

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

    QList<tablefilerestore::Replacement> files;
    for (const TableSpec &spec : tableschemas::all()) {
        const BackupTable *kept = result.keptAs.table(spec.fileName);
        files.append({&spec, livePath(folder, spec),
                      QDir(entry->path).filePath(entry->table(spec.fileName)->fileName),
                      kept && kept->damaged});
    }
    try {
        tablefilerestore::replaceAll(files);
    } catch (const Exception &error) {
        throw EBackupError(
            QStringLiteral("The table files could not be replaced (%1); nothing was changed. The "
                           "files as they were are kept in the backup %2")
                .arg(error.message(), result.keptAs.name));
    }
    for (qsizetype i = 0; i < files.size(); ++i)
        result.counts[i].after = countRows(files.at(i).livePath, *files.at(i).spec);
    return result;
}

} // namespace tivelmar::backuprestore
