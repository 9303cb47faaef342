/*
 * Makes, upgrades, describes and checks the program's tables on a PostgreSQL server, working
 * through the list from tableschemas::all(). Making and upgrading share createTable and
 * columnType, and each runs inside one transaction that is rolled back on an exception. Both ask
 * the server's catalog what is there before they change anything, so a second run finds its work
 * done and leaves it alone. Describing turns notes into JSON, hands them over in a session setting
 * and lets a block on the server write the comments. The check changes no table: it opens each one
 * through an engine and gathers what differs as lines of text.
 */
#include "engines/postgres/pgschema.h"

#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgkeptrecords.h"
#include "engines/postgres/pgtable.h"
#include "storage/filecolumn.h"
#include "storage/tablenotes.h"
#include "storage/tableschemas.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tivelmar::pgschema {

namespace {

// Looks in the catalog for an ordinary ('r') or partitioned ('p') table that the search path
// reaches, so a view of that name doesn't count. Both sides are lowered: "ALUNO" finds a table
// stored as "aluno".
bool tableExists(PgConnection &connection, const QString &name)
{
    PgResult query = connection.execOnce(
        QStringLiteral("SELECT 1 FROM pg_class WHERE relkind IN ('r', 'p') AND pg_table_is_visible(oid) "
                       "AND lower(relname) = lower(?)"),
        {name}, QStringLiteral("Cannot look for the table %1").arg(name));
    return query.next();
}

bool columnExists(PgConnection &connection, const QString &table, const QString &column)
{
    // PostgreSQL keeps a catalog row for a dropped column and gives system columns negative
    // numbers; the last two conditions leave both out, so a field that was dropped counts as
    // missing.
    PgResult query = connection.execOnce(
        QStringLiteral(
            "SELECT 1 FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE c.relkind IN "
            "('r', 'p') AND pg_table_is_visible(c.oid) AND lower(c.relname) = lower(?) AND "
            "lower(a.attname) = lower(?) AND a.attnum > 0 AND NOT a.attisdropped"),
        {table, column}, QStringLiteral("Cannot look for the field %1 of %2").arg(column, table));
    return query.next();
}

// Opens no transaction itself: both callers have begun one, so a failure at an index or a first
// record also takes back the table.
void createTable(PgConnection &connection, const TableSpec &spec)
{
    // The server hands out the keys: GENERATED ALWAYS refuses an ordinary INSERT that gives a
    // value for this column, so the insert below names the other columns only.
    QStringList columns{quoteIdentifier(PgTable::keyColumn()) +
                        QStringLiteral(" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")};
    QStringList names;
    QStringList places;
    for (const ColumnSpec &column : spec.columns) {
        columns.append(quoteIdentifier(column.name) + u' ' + columnType(column));
        names.append(quoteIdentifier(column.name));
        places.append(QStringLiteral("?"));
    }
    const QString doing = QStringLiteral("Cannot make the table %1").arg(spec.tableName);
    connection.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(quoteIdentifier(spec.tableName), columns.join(QStringLiteral(", "))),
                    {}, doing);
    for (const IndexSpec &index : spec.indexes) {
        QStringList indexColumns;
        // An ascending index in PostgreSQL puts nulls last unless told otherwise; here blank
        // values come first.
        for (const QString &column : index.columns)
            indexColumns.append(quoteIdentifier(column) + QStringLiteral(" NULLS FIRST"));
        // The key goes last to give records with equal values a fixed order. PgTable leaves it out
        // again when it reads an index's columns.
        indexColumns.append(quoteIdentifier(PgTable::keyColumn()));
        connection.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                            .arg(quoteIdentifier(index.name), quoteIdentifier(spec.tableName),
                                 indexColumns.join(QStringLiteral(", "))),
                        {}, doing);
    }
    // Names and places were built in the order of spec.columns, so each row must hold one value
    // per column in that same order: three columns give "VALUES (?, ?, ?)".
    for (const QVariantList &row : spec.initialRows)
        connection.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(spec.tableName), names.join(QStringLiteral(", ")),
                                 places.join(QStringLiteral(", "))),
                        row, doing);
}

} // namespace

QString columnType(const ColumnSpec &column)
{
    switch (column.kind) {
    case FieldKind::Number:
        return QStringLiteral("double precision");
    case FieldKind::Text:
        // A size of zero or less takes the default text size; a size of 50 gives varchar(50).
        return QStringLiteral("varchar(%1) COLLATE \"C\"")
            .arg(column.size > 0 ? column.size : fieldtext::defaultTextSize);
    case FieldKind::Date:
        return QStringLiteral("date");
    }
    return {};
}

InitResult createTables(PgConnection &connection)
{
    InitResult result;
    // PostgreSQL can roll back CREATE TABLE: when the third table fails, the first two go as well,
    // and the caller gets the exception, not a partial result.
    connection.exec(QStringLiteral("BEGIN"), {}, QStringLiteral("Cannot make the tables"));
    try {
        for (const TableSpec &spec : tableschemas::all()) {
            if (tableExists(connection, spec.tableName)) {
                result.kept.append(spec.tableName);
                continue;
            }
            createTable(connection, spec);
            result.created.append(spec.tableName);
        }
        // Must come before the descriptions: describeTables passes over a table that isn't there,
        // so a table made after it would be left without its notes.
        pgkeptrecords::ensureTable(connection);
        describeTables(connection);
        connection.exec(QStringLiteral("COMMIT"), {}, QStringLiteral("Cannot make the tables"));
    } catch (...) {
        connection.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
    return result;
}

QStringList upgradeLayout(PgConnection &connection)
{
    QStringList done;
    const QString doing = QStringLiteral("Cannot bring the tables to the program's layout");
    connection.exec(QStringLiteral("BEGIN"), {}, doing);
    try {
        // Two desks starting at once upgrade one after the other; the second finds it done.
        connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {qint64(0x7469766c6d6172)}, doing);
        for (const TableSpec &spec : tableschemas::all()) {
            if (!tableExists(connection, spec.tableName)) {
                // A missing table that isn't marked as added later is passed over with no error
                // and no entry in the result.
                if (spec.addedLater) {
                    createTable(connection, spec);
                    done.append(QStringLiteral("made the table %1").arg(spec.tableName));
                }
                // A table just made already has every field of its spec, so the field loop is for
                // tables that were there before.
                continue;
            }
            for (const ColumnSpec &column : spec.columns) {
                if (!column.addedLater || columnExists(connection, spec.tableName, column.name))
                    continue;
                // The field is added without a default, so existing records hold null in it. IF
                // NOT EXISTS compares the exact spelling only; columnExists above is what keeps
                // "Nome" from being added beside "nome".
                connection.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3")
                                    .arg(quoteIdentifier(spec.tableName), quoteIdentifier(column.name),
                                         columnType(column)),
                                {}, doing);
                done.append(
                    QStringLiteral("added the field %1 to the table %2").arg(column.name, spec.tableName));
            }
        }
        connection.exec(QStringLiteral("COMMIT"), {}, doing);
    } catch (...) {
        connection.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Reached only once COMMIT has succeeded, so the list never names changes that were rolled
    // back.
    return done;
}

void describeTables(PgConnection &connection)
{
    // COMMENT takes no parameters: the notes reach the server as one bound value, and the server
    // quotes each into its statement (format's %I and %L). Tables and columns are matched as the
    // engine opens them, without regard to letter case.
    static const QString describe = QStringLiteral(R"(DO $describe$
DECLARE
    notes jsonb := current_setting('tivelmar.notes')::jsonb;
    target regclass;
    field record;
BEGIN
    SELECT c.oid INTO target FROM pg_class c
     WHERE c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) AND lower(c.relname) = lower(notes->>'table')
       AND pg_has_role(c.relowner, 'USAGE')
     ORDER BY c.relname = notes->>'table' DESC LIMIT 1;
    IF target IS NULL THEN
        RETURN;
    END IF;
    EXECUTE format('COMMENT ON TABLE %s IS %L', target, notes->>'note');
    FOR field IN SELECT a.attname, n.value FROM pg_attribute a
                   JOIN jsonb_each_text(notes->'columns') n ON lower(n.key) = lower(a.attname)
                  WHERE a.attrelid = target AND a.attnum > 0 AND NOT a.attisdropped LOOP
        EXECUTE format('COMMENT ON COLUMN %s.%I IS %L', target, field.attname, field.value);
    END LOOP;
END
$describe$)");
    QList<tablenotes::ServerTable> tables;
    for (const TableSpec &spec : tableschemas::all()) {
        // The record key isn't among spec.columns, so its note is put in by hand ahead of the
        // others.
        tablenotes::ServerTable table{
            spec.tableName, tablenotes::forTable(spec), {{PgTable::keyColumn(), tablenotes::forRecordKey()}}};
        for (const ColumnSpec &column : spec.columns)
            table.columns.append({column.name, tablenotes::forColumn(spec, column)});
        tables.append(table);
    }
    tables.append(tablenotes::otherServerTables());
    for (const tablenotes::ServerTable &table : std::as_const(tables)) {
        QJsonObject columns;
        for (const auto &[name, note] : table.columns)
            columns.insert(name, note);
        const QJsonObject notes{
            {QStringLiteral("table"), table.name},
            {QStringLiteral("note"), table.holds},
            {QStringLiteral("columns"), columns},
        };
        const QString doing = QStringLiteral("Cannot describe the table %1").arg(table.name);
        // The false makes the setting last for the session. Set for the transaction only, it would
        // be gone before the next statement when the caller has no transaction open. Each table's
        // notes replace the previous ones.
        connection.execOnce(QStringLiteral("SELECT set_config('tivelmar.notes', ?, false)"),
                            {QString::fromUtf8(QJsonDocument(notes).toJson(QJsonDocument::Compact))}, doing);
        // The block acts only where the user has the rights of the table's owner, directly or
        // through a role; otherwise it finds no target and returns without an error.
        connection.execOnce(describe, {}, doing);
    }
}

QStringList check(PgConnection &connection, QStringList *notes)
{
    QStringList problems;
    auto engine = PgEngine::connect(connection.server());
    for (const TableSpec &spec : tableschemas::all()) {
        // What the layout upgrade adds at the next start is told, not counted against it.
        if (spec.addedLater && !tableExists(connection, spec.tableName)) {
            if (notes)
                notes->append(QStringLiteral("%1 is not there yet: the program makes it at its next start.")
                                  .arg(spec.tableName));
            continue;
        }
        // The try is inside the loop, so a table that can't be opened adds its message, keeps the
        // lines already gathered, and the check goes on to the next table.
        try {
            const std::shared_ptr<storage::Table> table = engine->openTable(QString(), spec.fileName);
            for (const ColumnSpec &column : spec.columns) {
                const FileColumn *found = table->column(column.name);
                if (!found && column.addedLater) {
                    if (notes)
                        notes->append(
                            QStringLiteral("%1 has no field %2 yet: the program adds it at its next start.")
                                .arg(spec.tableName, column.name));
                    continue;
                }
                if (!found) {
                    problems.append(
                        QStringLiteral("%1: Field '%2' not found").arg(spec.tableName, column.name));
                    continue;
                }
                // A kind that can't be bound is a problem, while a shorter text is only a note:
                // varchar(30) on the server against 50 in the program is told as 30 characters,
                // fewer than 50.
                if (!filecolumns::binds(column.kind, found->kind))
                    problems.append(
                        QStringLiteral("%1: Type mismatch for field '%2', expecting: %3 actual: %4")
                            .arg(spec.tableName, column.name, filecolumns::kindName(column.kind),
                                 filecolumns::kindName(*found)));
                else if (column.kind == FieldKind::Text && found->size < column.size && notes)
                    notes->append(
                        QStringLiteral("%1: the field %2 holds %3 characters on the server, fewer than "
                                       "the program's %4")
                            .arg(spec.tableName, column.name)
                            .arg(found->size)
                            .arg(column.size));
            }
            // Indexes are looked up by name; their columns are not compared with the spec.
            for (const IndexSpec &index : spec.indexes)
                if (!table->indexColumns(index.name))
                    problems.append(QStringLiteral("%1: Index does not exist. Index: %2")
                                        .arg(spec.tableName, index.name));
            if (table->isReadOnly() && notes)
                notes->append(
                    QStringLiteral("%1 may only be read by this database user: the program will show it "
                                   "but refuse every change.")
                        .arg(spec.tableName));
        } catch (const Exception &error) {
            problems.append(QStringLiteral("%1: %2").arg(spec.tableName, error.message()));
        }
    }
    return problems;
}

} // namespace tivelmar::pgschema
