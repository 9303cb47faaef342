#pragma once

#include "storage/serverconnection.h"

#include <optional>

namespace tivelmar::bench {

/// The server a benchmark runs on: $TIVELMAR_BENCH_PG, else $TIVELMAR_TEST_PG (libpq connection
/// strings). Empty when neither is set, after telling on stderr how to get one.
std::optional<ServerConnection> benchServer(const char *program);

/// Makes the database of that name on the server afresh (one an earlier run left is dropped) and
/// answers the connection to it. Throws the engine's error.
ServerConnection freshDatabase(const ServerConnection &admin, const QString &name);

/// A fresh database of that name on the server holding the tables of the database folder in
/// force (TIVELMAR_ROOT), copied there by tool ("tivelmar-db copy --to"); answers its connection
/// string. Ends the benchmark with a message when the copy fails.
QString copiedToServer(const QString &tool, const ServerConnection &admin, const QString &name);

} // namespace tivelmar::bench
