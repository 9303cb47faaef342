/*
 * Builds the table files of a database folder from the specs in tableschemas::all(), and later
 * brings them up to those specs. createDatabase and upgradeLayout both walk the specs and look for
 * each file; one to be made goes to createTableFile, which turns its spec into SQL. Only
 * upgradeLayout changes a file it finds, through addLaterColumns, and then only by adding fields.
 * Each file has its own transaction, so a failure leaves the files before it finished, and a
 * second run goes on from there.
 */
#include "engines/sqlite/databasesetup.h"

#include "core/diskspace.h"
#include "core/errors.h"
#include "engines/sqlite/recordkey.h"
#include "engines/sqlite/sqliteconnection.h"
#include "storage/databasefolder.h"
#include "storage/filecolumn.h"
#include "storage/filemodes.h"
#include "storage/tableschemas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tivelmar::databasesetup {

QString programDatabaseName()
{
    return QStringLiteral("D:\\Dirizazuvize\\BancodeDados");
}

namespace {

// The record key is not named here, so a row of initialRows carries values for spec.columns alone,
// in their order. Two columns give VALUES (?1, ?2).
QString insertStatement(const TableSpec &spec)
{
    QStringList names;
    QStringList places;
    for (const ColumnSpec &column : spec.columns) {
        names.append(quoteIdentifier(column.name));
        places.append(QStringLiteral("?%1").arg(places.size() + 1));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteIdentifier(spec.tableName), names.join(QStringLiteral(", ")),
             places.join(QStringLiteral(", ")));
}

// Adds the fields added since to the table file; the lines say which.
QStringList addLaterColumns(const QString &path, const TableSpec &spec)
{
    // Settled from the spec first: a table without later fields returns before its file is opened.
    QStringList missing;
    for (const ColumnSpec &column : spec.columns)
        if (column.addedLater)
            missing.append(column.name);
    if (missing.isEmpty())
        return {};
    SqliteConnection file(path, SqliteConnection::Mode::ReadWrite);
    const QString table = file.singleTable();
    // SQLite takes column names that differ only in case as the same, so an exact comparison would
    // miss such a field and ALTER TABLE would then fail on a duplicate name.
    const auto present = [&](const QString &name) {
        return file.number(
                   QStringLiteral("SELECT count(*) FROM pragma_table_info(?1) WHERE lower(name) = lower(?2)"),
                   {table, name}) > 0;
    };
    missing.removeIf(present);
    if (missing.isEmpty())
        return {};
    const QString doing = QStringLiteral("Cannot add new fields to the table file %1").arg(path);
    // IMMEDIATE takes the write lock at once, so what present() finds from here to the COMMIT
    // cannot be changed by another program.
    file.exec(QStringLiteral("BEGIN IMMEDIATE"), doing);
    QStringList done;
    try {
        for (const ColumnSpec &column : spec.columns) {
            // Looked at again inside the write lock: another program may have just added it.
            if (!missing.contains(column.name) || present(column.name))
                continue;
            // SQLite puts the new column at the end of the table, so an upgraded file can hold its
            // fields in another order than a new one: statements must name their columns.
            file.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                          .arg(quoteIdentifier(table), quoteIdentifier(column.name),
                               filecolumns::declaredType(column.kind, column.size)),
                      doing);
            done.append(QStringLiteral("added the field %1 to %2").arg(column.name, path));
        }
        file.exec(QStringLiteral("COMMIT"), doing);
    } catch (...) {
        // Undoes the fields already added, so the file gets all of its missing fields or none. The
        // lines in done are lost with the throw, so no undone change is reported.
        file.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
    return done;
}

} // namespace

void createTableFile(const QString &path, const TableSpec &spec, bool withFirstRecords)
{
    // Must come before the try below, whose handler removes whatever lies at path.
    if (QFileInfo::exists(path))
        throw EDBEngineError(
            QStringLiteral("The table file %1 exists already; it is left as it is").arg(path));

    QStringList columns{recordkey::columnDeclaration()};
    for (const ColumnSpec &column : spec.columns)
        columns.append(quoteIdentifier(column.name) + u' ' +
                       filecolumns::declaredType(column.kind, column.size));
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2)")
                               .arg(quoteIdentifier(spec.tableName), columns.join(QStringLiteral(", ")))};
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

    try {
        SqliteConnection file(path, SqliteConnection::Mode::ReadWrite);
        const QString making = QStringLiteral("Cannot make the table file %1").arg(path);
        // Has to precede BEGIN, since SQLite does not let this setting change inside a
        // transaction.
        file.exec(QStringLiteral("PRAGMA synchronous = FULL"), making);
        file.exec(QStringLiteral("BEGIN IMMEDIATE"), making);
        for (const QString &statement : std::as_const(statements))
            file.exec(statement, making);
        if (withFirstRecords)
            for (const QVariantList &row : spec.initialRows)
                file.run(insertStatement(spec), row);
        file.exec(QStringLiteral("COMMIT"), making);
    } catch (...) {
        // The connection was local to the try block and is closed by now. A journal left behind
        // could be taken for that of a later file of the same name and rolled back into it.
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
        throw EDBEngineError(QStringLiteral("Cannot make the database folder %1: %2")
                                 .arg(result.folder, diskspace::folderFailure(result.folder)));
    for (const TableSpec &spec : tableschemas::all()) {
        if (const std::optional<QString> existing = databasefolder::findEntry(result.folder, spec.fileName)) {
            result.kept.append(*existing);
            continue;
        }
        const QString path = QDir(result.folder).filePath(spec.fileName);
        createTableFile(path, spec, true);
        result.created.append(path);
    }
    return result;
}

QStringList upgradeLayout(const QString &databaseName)
{
    const std::optional<QString> folder = databasefolder::resolve(databaseName);
    if (!folder)
        return {};
    QStringList done;
    for (const TableSpec &spec : tableschemas::all()) {
        if (const std::optional<QString> existing = databasefolder::findEntry(*folder, spec.fileName)) {
            if (QFileInfo(*existing).isFile())
                done.append(addLaterColumns(*existing, spec));
            continue;
        }
        // A missing file of the first layout is not made afresh: an empty table would hide that
        // its records are gone.
        if (!spec.addedLater)
            continue;
        const QString path = QDir(*folder).filePath(spec.fileName);
        try {
            // The spec already holds the later fields, so a file made here needs no
            // addLaterColumns.
            createTableFile(path, spec, true);
            done.append(QStringLiteral("made %1").arg(path));
        } catch (const EDBEngineError &) {
            // Another program starting at the same moment may have made it first.
            if (!databasefolder::findEntry(*folder, spec.fileName))
                throw;
        }
    }
    return done;
}

} // namespace tivelmar::databasesetup
