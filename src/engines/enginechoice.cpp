/*
 * Builds the storage engine for table files or for a server and hands the caller sole ownership.
 */
#include "engines/enginechoice.h"

#include "engines/servermodule.h"
#include "engines/sqlite/sqliteengine.h"

namespace tivelmar::engines {

std::unique_ptr<storage::Engine> tableFiles(FileEngineHooks hooks)
{
    // The hooks arrive by value, so each callback can be moved on without touching the caller's
    // copy.
    return std::make_unique<SqliteEngine>(
        std::move(hooks.busyTimeoutMs), std::move(hooks.inspectOnly),
        SqliteEngine::CheckHooks{std::move(hooks.damaged), std::move(hooks.holdChecks)});
}

std::unique_ptr<storage::Engine> server(const ServerConnection &server, int lockTimeoutMs)
{
    return servermodule::engine().connect(server, lockTimeoutMs);
}

} // namespace tivelmar::engines
