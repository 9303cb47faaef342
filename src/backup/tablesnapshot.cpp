/*
 * Copies table files out of a database folder and picks the source a backup reads from. Both
 * snapshot() and copyAsFound() look the file up by its name in the folder and throw when it is
 * missing; the first then copies through two SQLite connections in copyFile(), the second copies
 * plain bytes and so does not depend on SQLite being able to read the file.
 */
#include "backup/tablesnapshot.h"

#include "backup/backuperror.h"
#include "backup/backupfolder.h"
#include "backup/serverbackup.h"
#include "engines/sqlite/sqliteconnection.h"
#include "storage/databasefolder.h"
#include "storage/databaselocation.h"
#include "storage/tableschemas.h"

#include <QFile>

namespace tivelmar {

SqliteSnapshotSource::SqliteSnapshotSource(QString databaseFolder, int pagesPerStep)
    : m_folder(std::move(databaseFolder))
    , m_pagesPerStep(pagesPerStep)
{}

QString SqliteSnapshotSource::describe() const
{
    return QStringLiteral("the database folder %1").arg(m_folder);
}

bool SqliteSnapshotSource::hasTable(const TableSpec &spec) const
{
    return databasefolder::findEntry(m_folder, spec.fileName).has_value();
}

void SqliteSnapshotSource::snapshot(const TableSpec &spec, const QString &targetPath, std::stop_token stop)
{
    // Looked up again even after hasTable() said yes, since the file can disappear in between.
    const std::optional<QString> source = databasefolder::findEntry(m_folder, spec.fileName);
    if (!source)
        throw EBackupError(
            QStringLiteral("The table file %1 is missing from %2").arg(spec.fileName, m_folder));
    copyFile(*source, targetPath, true, m_pagesPerStep, std::move(stop), Target::Scratch);
}

void SqliteSnapshotSource::copyAsFound(const TableSpec &spec, const QString &targetPath)
{
    const std::optional<QString> source = databasefolder::findEntry(m_folder, spec.fileName);
    QFile file(source.value_or(QString()));
    // QFile::copy() does not overwrite, so an existing target also ends in the exception.
    if (!source || !file.copy(targetPath))
        throw EBackupError(
            QStringLiteral("Cannot copy %1 from %2: %3").arg(spec.fileName, m_folder, file.errorString()));
}

std::unique_ptr<TableSnapshotSource> snapshotSourceFor(const QString &databaseName)
{
    const DatabaseLocation location = DatabaseLocation::current();
    // The server's source is chosen without databaseName, which matters only for finding a folder.
    if (location.isServer())
        return servermodule::backup().snapshotSource(*location.server());
    return std::make_unique<SqliteSnapshotSource>(backupfolder::databaseFolder(databaseName));
}

void SqliteSnapshotSource::copyFile(const QString &sourcePath, const QString &targetPath, bool createTarget,
                                    int pagesPerStep, std::stop_token stop, Target targetKind)
{
    // Read-write, so that a journal left by a program that died is rolled back, not copied.
    SqliteConnection source(sourcePath, SqliteConnection::Mode::ReadWrite);
    SqliteConnection target(targetPath, createTarget ? SqliteConnection::Mode::Create
                                                     : SqliteConnection::Mode::ReadWrite);
    if (targetKind == Target::Scratch) {
        // A journal and a sync at every step would quadruple the copy's time for a file that
        // is thrown away unless it is complete.
        target.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        target.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }
    // Set before the copy starts, as copyInto() does all the long work. A default stop_token never
    // reports a stop, so a caller that passes none gets a copy that runs to its end.
    source.watch(std::move(stop), throwBackupStopped);
    // With 2048 pages a step, a file of 5000 pages takes three steps: 2048, 2048 and 904.
    source.copyInto(target, pagesPerStep);
}

} // namespace tivelmar
