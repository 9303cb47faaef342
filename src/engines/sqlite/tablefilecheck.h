#pragma once

#include <QString>

/// Checks made before SQLite touches a table file, so that each fault gets a message that says
/// what it is. All throw EDBEngineError naming the path.
namespace tivelmar::tablefilecheck {

/// The entry where a table file should be is a regular file (or a link to one): not a folder, a
/// FIFO, a device or a broken link.
void checkEntry(const QString &path);
/// The file starts like a sound SQLite database: not empty, not a Paradox table, header sound.
void checkHeader(const QString &path);
/// Whether a rollback journal beside the file holds a change that was never finished (a program
/// or a restore that died): SQLite rolls it back, or finishes a commit across files, at the next
/// open that may write.
bool hasPendingJournal(const QString &path);
/// A read-only file with a pending rollback journal beside it cannot be read: SQLite would have
/// to roll the journal back first.
void checkNoPendingJournal(const QString &path);

} // namespace tivelmar::tablefilecheck
