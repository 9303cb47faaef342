#pragma once

#include <QString>
#include <QStringList>

namespace tivelmar {

struct TableSpec;

/// Making an empty database folder: what the database tool's "init" and the tests' fixture use.
namespace databasesetup {

/// The database folder every window definition names.
QString programDatabaseName();

struct InitResult {
    QString folder;
    QStringList created; ///< paths of the files made
    QStringList kept;    ///< paths of files that were there already, left untouched
};

/// Makes the folder (mapped as the engine maps it) and every missing table file with its columns
/// and indexes. Never overwrites or changes an existing file. Throws EDBEngineError when the
/// folder or a file cannot be made; a file half made is removed again.
InitResult createDatabase(const QString &databaseName);

/// Makes one table file at path from its spec in one transaction, empty or with the records a new
/// table starts with (TableSpec::initialRows). Throws EDBEngineError if the file exists already or
/// cannot be written.
void createTableFile(const QString &path, const TableSpec &spec, bool withFirstRecords = false);

/// Brings a database folder made by an earlier version to the program's layout: makes each table
/// file added since (with its first records) and gives each table the fields added since, blank
/// in the records it holds. A missing folder, or a missing file of the first layout, is left for
/// the start to name. Returns what it changed, one line each (nothing when it is current). Throws
/// EDBEngineError when a change cannot be written.
QStringList upgradeLayout(const QString &databaseName);

} // namespace databasesetup
} // namespace tivelmar
