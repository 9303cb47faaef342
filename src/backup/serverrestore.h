#pragma once

#include "backup/backuprestore.h"
#include "storage/serverconnection.h"

namespace tivelmar::backuprestore {

/// Puts a checked backup back onto the tables of a PostgreSQL server: makes a missing table
/// first; refuses while any desk holds a record lock or a pending insert on one of the tables
/// (it holds each table's maintenance lock, the advisory lock on the table's key 0, throughout);
/// keeps the server's tables as a backup of their own (kind BeforeRestore) and refuses when that
/// fails; then replaces each table's rows in one transaction, every record keeping its key and the
/// key sequence moved past the highest key either side has given. Throws EBackupError saying why.
RestoreResult restoreOnServer(const ServerConnection &server, BackupStore &store, const BackupEntry &entry);

} // namespace tivelmar::backuprestore
