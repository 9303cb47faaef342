#include "backup/backuprestore.h"

#include "backup/backuperror.h"
#include "backup/backupstore.h"
#include "backup/sqliteconnection.h"
#include "backup/tablesnapshot.h"
#include "data/databasefolder.h"
#include "data/tableschemas.h"

#include <QDir>
#include <QFileInfo>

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
    BackupStore::verify(*entry);

    const QString folder =
        databasefolder::resolve(databaseName).value_or(databasefolder::mappedPath(databaseName));
    if (!QDir().mkpath(folder))
        throw EBackupError(QStringLiteral("Cannot make the database folder %1").arg(folder));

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
        const QString source = QDir(entry->path).filePath(entry->table(spec.fileName)->fileName);
        try {
            SqliteSnapshotSource::copyFile(source, path, !QFileInfo::exists(path), -1);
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
    return result;
}

} // namespace tivelmar::backuprestore
