#pragma once

#include "backup/backuprestore.h"
#include "backup/dailybackupclaim.h"
#include "storage/serverconnection.h"

#include <QDate>
#include <memory>

namespace tivelmar {

class TableSnapshotSource;

/// The backups of a PostgreSQL server, from the PostgreSQL engine's module (see
/// engines/servermodule.h): loaded with it, the first time a backup or restore meets a server.
class ServerBackupModule {
public:
    /// The three tables of the server, read for a backup as of one moment (PgSnapshotSource).
    virtual std::unique_ptr<TableSnapshotSource> snapshotSource(const ServerConnection &server) const = 0;
    /// Puts a checked backup back onto the server's tables (backuprestore::restoreOnServer).
    virtual RestoreResult restore(const ServerConnection &server, BackupStore &store,
                                  const BackupEntry &entry) const = 0;
    /// The day's automatic backup claimed on the server (PgDailyBackupClaim): nullptr when
    /// another desk takes it now or took it that day.
    virtual std::unique_ptr<DailyBackupClaim> claimDay(const ServerConnection &server,
                                                       const QDate &day) const = 0;

protected:
    ~ServerBackupModule() = default;
};

namespace servermodule {

/// The backup operations of the module; throws EDBEngineError when it cannot be loaded.
const ServerBackupModule &backup();

} // namespace servermodule

} // namespace tivelmar
