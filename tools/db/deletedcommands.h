#pragma once

#include <QStringList>
#include <optional>

class QIODevice;

namespace tivelmar::dbtool::deletedcommands {

/// The database tool's commands on the deleted records the engines keep (30 days):
///   deleted [TABLE]       list them: table, record key, when it was deleted, its main fields
///   undelete TABLE KEY    put one back as it was, under its own key
/// On whichever database is in use (table files or a server). Returns the exit code (0 done, 1
/// refused or failed, told on err), or std::nullopt when the arguments are no such command.
std::optional<int> run(const QString &databaseName, const QStringList &arguments, QIODevice &out,
                       QIODevice &err);

/// The usage lines of these commands.
QString usage();

} // namespace tivelmar::dbtool::deletedcommands
