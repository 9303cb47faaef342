#pragma once

#include <QStringList>
#include <optional>

class QIODevice;

namespace tivelmar::dbtool {

/// The database tool's commands that know where the database lives:
///   use CONNECTION | use folder   keep a server connection in the user's settings, or go back to
///                                 the table files of the folder
///   check                         on the server when one is in use (it always says which
///                                 database is in use first); init is initcommand.h's, for both
///   copy --to CONNECTION [--replace]    every record of the three tables from the folder to the server
///   copy --from CONNECTION [--replace]  every record from the server to the folder
/// Returns the exit code when it handled the command, std::nullopt when the folder's own commands
/// should go on with it.
std::optional<int> runLocationCommand(const QStringList &arguments, QIODevice &out, QIODevice &err);

} // namespace tivelmar::dbtool
