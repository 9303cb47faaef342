/*
 * Decides whether today's automatic backup is still due and, if so, makes it, rotates the store
 * and reports the result as an Outcome. A failure already noted today, an automatic backup of
 * today in the store or, on a server, a day already claimed ends the run early with the default
 * outcome. Errors of the Exception family raised while claiming, making or rotating are turned
 * into outcome kinds, not passed on.
 */
#include "backup/automaticbackup.h"

#include "backup/backuperror.h"
#include "backup/backupfolder.h"
#include "backup/backupfolderlock.h"
#include "backup/dailybackupclaim.h"
#include "backup/serverbackup.h"
#include "backup/tablesnapshot.h"
#include "storage/databaselocation.h"

#include <QSettings>

namespace tivelmar {

AutomaticBackup::AutomaticBackup(QString databaseName, BackupStore::Clock clock)
    : m_databaseName(std::move(databaseName))
    , m_clock(std::move(clock))
{}

QString AutomaticBackup::failureKey()
{
    return QStringLiteral("backup/failureReported");
}

AutomaticBackup::Outcome AutomaticBackup::runIfDue(std::stop_token stop)
{
    Outcome outcome;
    const std::unique_ptr<QSettings> settings = DatabaseLocation::userSettings();
    BackupStore store(backupfolder::location(m_databaseName), m_clock);
    const QDate today = store.now().date();
    // The setting holds the ISO date of the last noted failure, such as 2026-12-30. It blocks
    // further tries on that date only; the next day it no longer matches.
    if (settings->value(failureKey()).toString() == today.toString(Qt::ISODate))
        return outcome;
    for (const BackupEntry &entry : store.list())
        // One dated after now tells of a clock set wrong, not of today's backup.
        if (entry.kind == BackupKind::Automatic && entry.taken <= store.now() &&
            entry.taken.toLocalTime().date() == today)
            return outcome;
    try {
        // Desks that share a server share its backup: the first desk to start on a day takes it,
        // recorded on the server, and the others take none that day.
        const DatabaseLocation location = DatabaseLocation::current();
        std::unique_ptr<DailyBackupClaim> claim;
        if (location.isServer()) {
            claim = servermodule::backup().claimDay(*location.server(), today);
            if (!claim)
                return outcome;
        }
        const std::unique_ptr<TableSnapshotSource> source = snapshotSourceFor(m_databaseName);
        // Kept until the try block ends, so making and rotating happen under one hold.
        const std::shared_ptr<BackupFolderLock> held = store.hold();
        outcome.entry = store.make(*source, BackupKind::Automatic, stop);
        // Reached only after make() has returned, so a stopped or failed backup is not marked as
        // taken.
        if (claim)
            claim->taken();
        outcome.datedAhead = store.rotate(outcome.entry->name).datedAhead;
        outcome.kind = Outcome::Kind::Made;
    } catch (const EBackupStopped &) {
        // Stopped and busy runs leave the failure setting alone, so a later start on the same day
        // tries again. These handlers must stand before the general one, since the first match
        // wins.
        outcome.kind = Outcome::Kind::Stopped;
    } catch (const EBackupTableDamaged &error) {
        outcome.kind = Outcome::Kind::Failed;
        outcome.message = error.message();
        outcome.damagedFile = error.fileName();
        // Noting the date keeps later starts today from trying, and so from telling the same
        // failure again.
        DatabaseLocation::userSettingsToWrite()->setValue(failureKey(), today.toString(Qt::ISODate));
    } catch (const EBackupBusy &error) {
        outcome.kind = Outcome::Kind::Busy;
        outcome.message = error.message();
    } catch (const Exception &error) {
        outcome.kind = Outcome::Kind::Failed;
        outcome.message = error.message();
        DatabaseLocation::userSettingsToWrite()->setValue(failureKey(), today.toString(Qt::ISODate));
    }
    return outcome;
}

} // namespace tivelmar
