#include "backup/tablesnapshot.h"

#include "backup/backuperror.h"
#include "backup/backupfolder.h"
#include "backup/serverbackup.h"
#include "backup/sqliteconnection.h"
#include "data/databasefolder.h"
#include "data/databaselocation.h"
#include "data/tableschemas.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <sqlite3.h>

namespace tivelmar {

namespace {

// After this many restarts (another program committed between two steps) the rest is copied
// in one step: writers then wait once for the copy instead of the copy never ending.
constexpr int restartsBeforeOneStep = 3;

// Steps SQLite's online backup through the whole file.
void copyPages(SqliteConnection &source, SqliteConnection &target, const QString &sourcePath,
               int pagesPerStep, const std::stop_token &stop)
{
    sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        target.fail(QStringLiteral("Cannot copy %1 into").arg(sourcePath), sqlite3_errcode(target.handle()));

    int step = pagesPerStep;
    int restarts = 0;
    int lastRemaining = -1;
    int rc = SQLITE_OK;
    const QDeadlineTimer patience(30'000);
    while (true) {
        if (stop.stop_requested()) {
            sqlite3_backup_finish(backup);
            throw EBackupStopped();
        }
        rc = sqlite3_backup_step(backup, step);
        if (rc == SQLITE_DONE)
            break;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !patience.hasExpired()) {
            QThread::msleep(5);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        const int remaining = sqlite3_backup_remaining(backup);
        if (lastRemaining >= 0 && remaining > lastRemaining && ++restarts >= restartsBeforeOneStep)
            step = -1;
        lastRemaining = remaining;
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        target.fail(QStringLiteral("Cannot copy %1 into").arg(sourcePath), rc != SQLITE_DONE ? rc : finished);
}

} // namespace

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
    if (!source || !file.copy(targetPath))
        throw EBackupError(
            QStringLiteral("Cannot copy %1 from %2: %3").arg(spec.fileName, m_folder, file.errorString()));
}

std::unique_ptr<TableSnapshotSource> snapshotSourceFor(const QString &databaseName)
{
    const DatabaseLocation location = DatabaseLocation::current();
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
    copyPages(source, target, sourcePath, pagesPerStep, stop);
}

} // namespace tivelmar
