#pragma once

#include <QString>
#include <optional>

namespace tivelmar::databasefolder {

/// Where drive-letter paths live: $TIVELMAR_ROOT, else the user's data folder + "/tivelmar".
QString root();

/// The folder a database name stands for, spelled as given: "D:\a\b" is root()/D/a/b, an absolute
/// path stays itself, any other path is taken under root(). Backslashes and slashes both separate.
QString mappedPath(const QString &databaseName);

/// The existing folder for a database name, each step matched without regard to letter case
/// (an exact match wins); std::nullopt when some step does not exist.
std::optional<QString> resolve(const QString &databaseName);

/// The path of an existing entry of a folder whose name matches without regard to case.
std::optional<QString> findEntry(const QString &folder, const QString &name);

} // namespace tivelmar::databasefolder
