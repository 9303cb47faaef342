#pragma once

#include "storage/serverconnection.h"

#include <memory>

namespace tivelmar {

namespace storage {
class Engine;
}

/// The PostgreSQL engine's entry into the data layer. The engine and libpq with its two dozen
/// libraries live in a module of their own (libtivelmar-postgres.so, in the program's private
/// library folder), loaded the first time a server is used, so that a start on table files never
/// maps them.
class ServerEngineModule {
public:
    /// A session on the server for the program's engine session; throws EDBEngineError saying why
    /// it cannot connect. lockTimeoutMs: how long a write waits for another desk's row lock.
    virtual std::unique_ptr<storage::Engine> connect(const ServerConnection &server,
                                                     int lockTimeoutMs) const = 0;

protected:
    ~ServerEngineModule() = default;
};

namespace servermodule {

/// The module's file name, found through the program's library search path (its RUNPATH names
/// the private library folder of the installed package, or the build tree's).
inline constexpr char fileName[] = "libtivelmar-postgres.so";

/// The entry point named symbol of the module, loaded on the first call and kept for the rest of
/// the program's run (the objects it makes live in its code). Throws EDBEngineError naming the
/// module and what the system said when it cannot be loaded or lacks the entry point. file: the
/// module to load, fileName unless a test names another.
void *entryPoint(const char *symbol, const char *file = fileName);

/// The PostgreSQL engine of the module.
const ServerEngineModule &engine();

} // namespace servermodule

} // namespace tivelmar
