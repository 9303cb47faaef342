/*
 * Fetches the module's backup operations by calling the entry point found under its exported name.
 */
#include "backup/serverbackup.h"

#include "engines/servermodule.h"

namespace tivelmar::servermodule {

const ServerBackupModule &backup()
{
    using Entry = const ServerBackupModule *(*)();
    return *reinterpret_cast<Entry>(entryPoint("tivelmarServerBackup"))();
}

} // namespace tivelmar::servermodule
