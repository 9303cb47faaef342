#include "backup/backuprestore.h"

#include "backup/backuperror.h"
#include "backup/backupfolderlock.h"
#include "backup/backupleftovers.h"
#include "backup/backupstore.h"
#include "backup/serverbackup.h"
#include "backup/tablesnapshot.h"
#include "data/databasefolder.h"
#include "data/databaselocation.h"
#include "data/databasesetup.h"
#include "data/filemodes.h"
#include "data/sqlite/recordlockfile.h"
#include "data/sqlite/sqliteconnection.h"
#include "data/tableschemas.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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

// A copy of the backup's file whose key sequence goes on after every key the current file gave
// out, so that no record of the restored table is reached by the key of one deleted since.
QString stagedCopy(const QString &backupFile, const QString &livePath, const TableSpec &spec,
                   const QTemporaryDir &staging)
{
    const QString staged = staging.filePath(spec.fileName);
    SqliteSnapshotSource::copyFile(backupFile, staged, true, -1);
    qint64 liveHighest = 0;
    if (QFileInfo::exists(livePath)) {
        try {
            SqliteConnection live(livePath, SqliteConnection::Mode::ReadOnly);
            liveHighest = live.keyCounter(spec.tableName).value_or(0);
        } catch (const Exception &) {
            liveHighest = 0; // a damaged current file: its keys are unknown
        }
    }
    SqliteConnection copy(staged, SqliteConnection::Mode::ReadWrite);
    // A backup of a file of the earlier layout keeps no key counter: it gets its keys when it is
    // first opened for writing.
    if (const std::optional<qint64> copyHighest = copy.keyCounter(spec.tableName);
        copyHighest && liveHighest > *copyHighest) {
        copy.exec(QStringLiteral("BEGIN"));
        copy.setKeyCounter(spec.tableName, liveHighest);
        copy.exec(QStringLiteral("COMMIT"));
    }
    return staged;
}

// Table locks on the three files for the whole restore: nobody edits or inserts meanwhile.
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

    for (qsizetype i = 0; i < tableschemas::all().size(); ++i) {
        const TableSpec &spec = tableschemas::all().at(i);
        const QString path = livePath(folder, spec);
        if (!entry->table(spec.fileName)) { // a table added after the backup was taken stays as it is
            result.counts[i].after = result.counts[i].before;
            continue;
        }
        const QString source = QDir(entry->path).filePath(entry->table(spec.fileName)->fileName);
        try {
            const QTemporaryDir staging(QDir(store.folder()).filePath(backupleftovers::stagingTemplate()));
            if (!staging.isValid())
                throw EBackupError(QStringLiteral("Cannot write into %1").arg(store.folder()));
            const QString staged = stagedCopy(source, path, spec, staging);
            // One transaction on the file in use: other programs see the old table or the new one.
            SqliteSnapshotSource::copyFile(staged, path, !QFileInfo::exists(path), -1);
        } catch (const Exception &error) {
            QStringList done;
            for (qsizetype j = 0; j < i; ++j)
                done.append(tableschemas::all().at(j).fileName);
            throw EBackupError(QStringLiteral("%1 could not be replaced (%2); %3. The files as they were are "
                                              "kept in the backup %4")
                                   .arg(spec.fileName, error.message(),
                                        done.isEmpty() ? QStringLiteral("nothing was changed")
                                                       : QStringLiteral("%1 were restored already")
                                                             .arg(done.join(QStringLiteral(", "))),
                                        result.keptAs.name));
        }
        result.counts[i].after = countRows(path, spec);
    }
    // A backup of an earlier layout is brought to the current one, as a start would.
    databasesetup::upgradeLayout(databaseName);
    return result;
}

} // namespace tivelmar::backuprestore
