#pragma once

#include <QString>

namespace tivelmar::firststart {

/// Before the windows are made: on the table files, when the data root itself does not exist
/// (nothing was ever made there), asks in the confirmation box whether to make a new database
/// there. Yes makes what "tivelmar-db init" makes (the database folder with its table files and
/// the default report project) and answers true; No answers false and makes nothing. Asks nothing
/// and answers true when the root exists or a server is in use. Throws the engine's or the report
/// project's error when something cannot be made.
bool offerNewDatabase();

/// The question that box asks about the database folder at path.
QString question(const QString &path);

/// The line a failed start adds to its box when the data root exists but the database folder or
/// one of its table files is missing (a share not mounted, a file deleted): the commands that make
/// and check them. Empty otherwise, and on a server.
QString missingDatabaseHint();

} // namespace tivelmar::firststart
