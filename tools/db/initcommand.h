#pragma once

#include <QString>

class QIODevice;

namespace tivelmar::dbtool {

/// "init": makes what a desk needs to start on the database in use (DatabaseLocation::current()),
/// the same steps for both engines: the missing tables (the folder and its table files, or the
/// tables on the server), then the default report project unless one is there. Never overwrites
/// or changes what exists; says what it made and what it kept, one line each. Throws the
/// engine's error when the folder, a file or the server refuses.
void initDatabase(const QString &databaseName, QIODevice &out);

} // namespace tivelmar::dbtool
