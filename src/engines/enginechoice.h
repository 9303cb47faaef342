#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tivelmar {

class ServerConnection;

namespace storage {
class Engine;
}

/// The one place that knows the engines: the cursors' session asks here for the engine of a
/// database location and reaches each only through the storage interface.
namespace engines {

/// What the engine of table files asks and tells its session.
struct FileEngineHooks {
    /// How long a write waits for another program's lock, asked whenever a file is opened.
    std::function<int()> busyTimeoutMs;
    /// True opens the files only to be looked at.
    std::function<bool()> inspectOnly;
    /// Told once per file when its check finds it damaged (the file's name, what was found).
    std::function<void(const QString &fileName, const QString &damage)> damaged;
    /// True holds a file's check until a write asks for its verdict.
    std::function<bool()> holdChecks;
};

/// The engine of the table files of a database folder (SQLite).
std::unique_ptr<storage::Engine> tableFiles(FileEngineHooks hooks);
/// The engine of a PostgreSQL server, through its module (loaded at the first call). Throws
/// EDBEngineError when the module cannot be loaded or the server refuses.
std::unique_ptr<storage::Engine> server(const ServerConnection &server, int lockTimeoutMs);

} // namespace engines
} // namespace tivelmar
