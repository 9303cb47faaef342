/*
 * Makes the database folder and the table files it lacks. createDatabase() goes through the table
 * schemas, keeps a file that is already there and has createTableFile() build the others, one
 * SQLite file per table. The result lists the kept and the created files.
 */
#include "data/databasesetup.h"

#include "core/errors.h"
#include "data/databasefolder.h"
#include "data/filecolumn.h"
#include "data/filemodes.h"
#include "data/sqlite/recordkey.h"
#include "data/sqlite/sqliteconnection.h"
#include "data/tableschemas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tivelmar::databasesetup {

QString programDatabaseName()
{
    return QStringLiteral("D:\\Dirizazuvize\\BancodeDados");
}

void createTableFile(const QString &path, const TableSpec &spec)
{
    // Checked before any work, so that the clean-up further down cannot remove a file that was
    // there beforehand.
    if (QFileInfo::exists(path))
        throw EDBEngineError(
            QStringLiteral("The table file %1 exists already; it is left as it is").arg(path));

    // The record key's column comes first: a spec with two columns gives a table of three.
    QStringList columns{recordkey::columnDeclaration()};
    for (const ColumnSpec &column : spec.columns)
        columns.append(quoteIdentifier(column.name) + u' ' +
                       filecolumns::declaredType(column.kind, column.size));
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(quoteIdentifier(spec.tableName), columns.join(QStringLiteral(", ")))};
    // The indexes follow the table in the list because the statements run in order and an index
    // needs its table.
    for (const IndexSpec &index : spec.indexes) {
        QStringList indexColumns;
        for (const QString &column : index.columns)
            indexColumns.append(quoteIdentifier(column));
        statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                              .arg(quoteIdentifier(index.name), quoteIdentifier(spec.tableName),
                                   indexColumns.join(QStringLiteral(", "))));
    }

    // Made empty first, so that the file (and the journals SQLite gives its mode) is never open to
    // other accounts.
    if (!filemodes::makeFile(path))
        throw EDBEngineError(QStringLiteral("Cannot make the table file %1").arg(path));

    // The connection is closed by the time the handler runs, so the file is no longer held open
    // here when it is removed. A failure of makeFile() stays outside this block and removes
    // nothing.
    try {
        SqliteConnection file(path, SqliteConnection::Mode::ReadWrite);
        const QString making = QStringLiteral("Cannot make the table file %1").arg(path);
        // Set before BEGIN because SQLite does not change this setting inside a transaction.
        file.exec(QStringLiteral("PRAGMA synchronous = FULL"), making);
        file.exec(QStringLiteral("BEGIN IMMEDIATE"), making);
        for (const QString &statement : std::as_const(statements))
            file.exec(statement, making);
        file.exec(QStringLiteral("COMMIT"), making);
    } catch (...) {
        // A half-made file would count as existing on the next run and be kept without its table,
        // so it goes together with its journal.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
}

InitResult createDatabase(const QString &databaseName)
{
    InitResult result;
    result.folder = databasefolder::resolve(databaseName).value_or(databasefolder::mappedPath(databaseName));
    if (!filemodes::makeFolder(result.folder))
        throw EDBEngineError(QStringLiteral("Cannot make the database folder %1").arg(result.folder));
    // An error stops the loop but leaves the files already made; a repeated run then keeps those
    // and makes the rest.
    for (const TableSpec &spec : tableschemas::all()) {
        if (const std::optional<QString> existing = databasefolder::findEntry(result.folder, spec.fileName)) {
            result.kept.append(*existing);
            continue;
        }
        const QString path = QDir(result.folder).filePath(spec.fileName);
        createTableFile(path, spec);
        result.created.append(path);
    }
    return result;
}

} // namespace tivelmar::databasesetup
