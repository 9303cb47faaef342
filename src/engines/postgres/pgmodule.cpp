// The PostgreSQL engine as a module the program loads when it first uses a server (see
// engines/servermodule.h): the engine, the server's backups and libpq, none of them mapped by a
// program that works on table files.

#include "backup/pgdailybackupclaim.h"
#include "backup/pgsnapshotsource.h"
#include "backup/serverbackup.h"
#include "backup/serverrestore.h"
#include "engines/postgres/pgengine.h"
#include "engines/servermodule.h"

#include <QtGlobal>

namespace tivelmar {
namespace {

class PgEngineModule final : public ServerEngineModule {
public:
    std::unique_ptr<storage::Engine> connect(const ServerConnection &server, int lockTimeoutMs) const override
    {
        return std::make_unique<PgSessionEngine>(PgEngine::connect(server, lockTimeoutMs));
    }
};

class PgBackupModule final : public ServerBackupModule {
public:
    std::unique_ptr<TableSnapshotSource> snapshotSource(const ServerConnection &server) const override
    {
        return std::make_unique<PgSnapshotSource>(server);
    }
    RestoreResult restore(const ServerConnection &server, BackupStore &store,
                          const BackupEntry &entry) const override
    {
        return backuprestore::restoreOnServer(server, store, entry);
    }
    std::unique_ptr<DailyBackupClaim> claimDay(const ServerConnection &server,
                                               const QDate &day) const override
    {
        return PgDailyBackupClaim::claim(server, day);
    }
};

const PgEngineModule engineModule;
const PgBackupModule backupModule;

} // namespace
} // namespace tivelmar

extern "C" Q_DECL_EXPORT const tivelmar::ServerEngineModule *tivelmarServerEngine()
{
    return &tivelmar::engineModule;
}

extern "C" Q_DECL_EXPORT const tivelmar::ServerBackupModule *tivelmarServerBackup()
{
    return &tivelmar::backupModule;
}
