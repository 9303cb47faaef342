#include "initcommand.h"

#include "reportcommand.h"
#include "toolout.h"

#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgschema.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/databaselocation.h"

#include <QIODevice>

namespace tivelmar::dbtool {

namespace {

// What making the tables did, in the words of the engine that holds them.
struct TablesMade {
    QString database;
    QStringList made;
    QStringList kept;
    QStringList notes;
};

TablesMade makeTables(const QString &databaseName, const DatabaseLocation &location)
{
    TablesMade result;
    if (!location.isServer()) {
        const databasesetup::InitResult files = databasesetup::createDatabase(databaseName);
        result.database = QStringLiteral("Database folder: %1").arg(files.folder);
        result.made = files.created;
        result.kept = files.kept;
        return result;
    }
    PgConnection server(*location.server(), QStringLiteral("tivelmar-db"));
    server.open();
    const pgschema::InitResult tables = pgschema::createTables(server);
    result.database = QStringLiteral("Database: PostgreSQL %1").arg(server.server().describe());
    for (const QString &table : tables.created)
        result.made.append(QStringLiteral("the table %1").arg(table));
    for (const QString &table : tables.kept)
        result.kept.append(QStringLiteral("the table %1").arg(table));
    // An older database gets the indexes of its large tables' orders and finds here too.
    const pgfolding::IndexResult indexes = pgfolding::makeIndexes(server);
    result.made += indexes.made;
    result.notes = indexes.notes;
    return result;
}

} // namespace

void initDatabase(const QString &databaseName, QIODevice &out)
{
    const TablesMade tables = makeTables(databaseName, DatabaseLocation::current());
    writeLine(out, tables.database);
    for (const QString &made : tables.made)
        writeLine(out, QStringLiteral("made %1").arg(made));
    for (const QString &kept : tables.kept)
        writeLine(out, QStringLiteral("kept %1 (it exists already)").arg(kept));
    for (const QString &note : tables.notes)
        writeLine(out, QStringLiteral("note: %1").arg(note));
    // A desk prints its reports from the project file whichever engine keeps the records.
    initReportProject(out);
}

} // namespace tivelmar::dbtool
