/*
 * Handles the commands whose work depends on where the database lives: storing the location,
 * checking a server, and copying the tables between the folder's SQLite files and PostgreSQL.
 * runLocationCommand picks the command and turns a thrown Exception into a message on err and exit
 * code 1. A copy keeps a fixed order: bring the layouts up to date, refuse targets that hold
 * records, lock the target tables, and only then write them one by one. Rows are streamed in both
 * directions and keep their keys, and each table is written in a transaction of its own on the
 * target side.
 */
#include "pgcommands.h"

#include "storedfilecheck.h"
#include "toolout.h"

#include "core/errors.h"
#include "engines/postgres/copytext.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgkeptrecords.h"
#include "engines/postgres/pgschema.h"
#include "engines/postgres/pgtable.h"
#include "engines/sqlite/databasesetup.h"
#include "engines/sqlite/keptrecords.h"
#include "engines/sqlite/recordlockfile.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/databasefolder.h"
#include "storage/databaselocation.h"
#include "storage/filecolumn.h"
#include "storage/recordlocks.h"
#include "storage/tableschemas.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QSettings>
#include <vector>

namespace tivelmar::dbtool {

namespace {

// Values another tool wrote that the server takes but no field shows: numbers that are NaN or
// infinite, dates of 'infinity'. Named as check names them on table files.
QStringList serverMisfits(PgConnection &server)
{
    // A database of an earlier layout lacks what its next start adds: check only notes that.
    QSet<QString> present;
    PgResult columns = server.execOnce(
        QStringLiteral("SELECT table_name || '.' || column_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema()"),
        {}, QStringLiteral("Cannot read the fields of the tables on the server"));
    while (columns.next())
        present.insert(columns.value(0).toString());
    QStringList lines;
    for (const TableSpec &spec : tableschemas::all()) {
        // Both counts run over all columns of the table, so a record with two such fields uses up
        // two lines of the limit.
        int listed = 0;
        int unlisted = 0;
        for (const ColumnSpec &column : spec.columns) {
            // Text has no such special values, and selecting a field the server lacks would make
            // the whole query fail, so both are passed over.
            if (column.kind == FieldKind::Text || !present.contains(spec.tableName + u'.' + column.name))
                continue;
            const QString quoted = quoteIdentifier(column.name);
            // PostgreSQL holds NaN equal to itself, so IN finds it, and isfinite is false for
            // dates of 'infinity' and '-infinity' alike. On NULL either condition is NULL, so
            // empty fields are not listed.
            const QString condition =
                column.kind == FieldKind::Number
                    ? QStringLiteral("%1 IN ('NaN'::float8, 'Infinity'::float8, '-Infinity'::float8)")
                          .arg(quoted)
                    : QStringLiteral("NOT isfinite(%1)").arg(quoted);
            PgResult found = server.execOnce(
                QStringLiteral("SELECT %1, %2::text FROM %3 WHERE %4 ORDER BY %1")
                    .arg(quoteIdentifier(PgTable::keyColumn()), quoted, quoteIdentifier(spec.tableName),
                         condition),
                {}, QStringLiteral("Cannot read the table %1 on the server").arg(spec.tableName));
            while (found.next()) {
                // Rows past the limit are still fetched, but only counted: were the limit 3, a
                // table with 5 such values would give 3 lines and a closing line for the other 2.
                if (listed == storedfilecheck::listedPerFile) {
                    ++unlisted;
                    continue;
                }
                ++listed;
                const QString text = found.value(1).toString();
                // The server sent the value as text. A number is parsed back so that misfit judges
                // the value and not its spelling; a date goes on as the text it came in, such as
                // 'infinity'.
                const QVariant stored = column.kind == FieldKind::Number
                                            ? QVariant(copytext::number(text.toUtf8()))
                                            : QVariant(text);
                lines.append(
                    storedfilecheck::badValueLine(spec.tableName, found.value(0).toLongLong(), column.name,
                                                  storedfilecheck::misfit(stored, {}, column.kind, 0)));
            }
        }
        if (unlisted > 0)
            lines.append(storedfilecheck::unlistedLine(spec.tableName, unlisted));
    }
    return lines;
}

// A value of a table file as the server's column takes it; throws when it does not fit the kind.
QVariant forServer(const QVariant &stored, const ColumnSpec &column, qint64 key)
{
    // Null is let through before the kind is looked at, so an empty field is never refused.
    if (stored.isNull())
        return {};
    // Always throws; the QVariant return type is there only so that the call can stand as a branch
    // of the conditional expressions below.
    const auto refuse = [&](const QString &why) -> QVariant {
        throw EDBEngineError(
            QStringLiteral("The record %1 of the table file holds in %2 the value '%3', which %4; "
                           "correct it first ('tivelmar-db check' lists such values)")
                .arg(key)
                .arg(column.name, stored.toString(), why));
    };
    switch (column.kind) {
    case FieldKind::Number: {
        bool ok = false;
        // Text is parsed with the point as decimal sign whatever the locale: '7.5' becomes 7.5,
        // while '7,5' leaves ok false and is refused.
        const double number =
            stored.typeId() == QMetaType::QString ? stored.toString().toDouble(&ok) : stored.toDouble(&ok);
        return ok ? QVariant(number) : refuse(QStringLiteral("is not a number"));
    }
    case FieldKind::Date: {
        // Only the first ten characters count, so a time after the day is dropped: '2024-03-05
        // 10:20:00' goes over as '2024-03-05'. A day that is not in the calendar, such as
        // '2024-02-30', is refused.
        const QDate date = QDate::fromString(stored.toString().left(10), Qt::ISODate);
        return date.isValid() ? QVariant(date.toString(Qt::ISODate))
                              : refuse(QStringLiteral("is not a date"));
    }
    case FieldKind::Text: {
        const QString text = stored.toString();
        // A text of exactly the field's size still fits: with a size of 3, 'abc' passes and 'abcd'
        // is refused rather than cut.
        return text.size() <= column.size
                   ? QVariant(text)
                   : refuse(QStringLiteral("is longer than %1 characters").arg(column.size));
    }
    }
    return {};
}

// The quoted field names in the order of spec.columns. Both copies build their SELECT, COPY and
// INSERT from this one list, because values are matched to fields by position; a different order
// on one side would put values into the wrong fields.
QString columnList(const TableSpec &spec)
{
    QStringList names;
    for (const ColumnSpec &column : spec.columns)
        names.append(quoteIdentifier(column.name));
    return names.join(QStringLiteral(", "));
}

// Same order as columnList but without quotes, since keptrecords is given names and not a piece of
// SQL.
QStringList columnNames(const TableSpec &spec)
{
    QStringList names;
    for (const ColumnSpec &column : spec.columns)
        names.append(column.name);
    return names;
}

// Both lookups fall back on a computed path when they find nothing, so a path comes back even for
// a file that does not exist. That is why copy tests each path before it takes the folder as its
// source.
QString folderPath(const TableSpec &spec)
{
    const QString folder = databasefolder::resolve(databasesetup::programDatabaseName())
                               .value_or(databasefolder::mappedPath(databasesetup::programDatabaseName()));
    return databasefolder::findEntry(folder, spec.fileName).value_or(QDir(folder).filePath(spec.fileName));
}

// count(*) gives exactly one row, for an empty table too, so one next() without a test is enough.
// Called within a transaction, it also counts the rows that transaction has written.
qint64 serverCount(PgConnection &server, const TableSpec &spec)
{
    PgResult query =
        server.execOnce(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(spec.tableName)), {},
                        QStringLiteral("Cannot count the records of %1 on the server").arg(spec.tableName));
    query.next();
    return query.value(0).toLongLong();
}

// The connection lives only for this count; the copy opens the file anew once the locks are held.
qint64 fileCount(const TableSpec &spec)
{
    SqliteConnection file(folderPath(spec), SqliteConnection::Mode::ReadWrite);
    return file.rowCount(spec.tableName);
}

// Rows handed over at a time between the engines: memory stays small whatever the table's size.
constexpr int rowsPerBatch = 5000;

// Streams the file's rows into the server table (COPY), keeping their keys, then moves the key
// sequence past every copied key and any the server or the file gave out before.
void insertOnServer(PgConnection &server, const TableSpec &spec, SqliteConnection &file)
{
    // The key is column 0 and the table's fields start at 1, which is why the loop below reads
    // value(i + 1) for the field i.
    SqliteStatement read(file, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                   .arg(columnList(spec), quoteIdentifier(spec.tableName)));
    const QString doing = QStringLiteral("Cannot copy the records of %1 to the server").arg(spec.tableName);
    server.copyIn(
        QStringLiteral("COPY %1 (%2, %3) FROM STDIN")
            .arg(quoteIdentifier(spec.tableName), quoteIdentifier(PgTable::keyColumn()), columnList(spec)),
        doing, [&](QByteArray &buffer) {
            // Fills one batch per call: true means that more rows may follow, false that the file
            // is read to its end. With 12000 rows two calls add 5000 each and return true, and the
            // third adds 2000 and returns false, so the buffer can hold rows at a false too. With
            // exactly 5000 rows the second call adds nothing.
            for (int rows = 0; rows < rowsPerBatch; ++rows) {
                if (!read.step())
                    return false;
                const qint64 key = read.number(0);
                copytext::appendValue(buffer, key);
                // One line of COPY's text format: the key, then a tab before each field, then a
                // newline. forServer may throw here on a value that does not fit;
                // copyTableToServer then rolls the whole table back.
                for (int i = 0; i < spec.columns.size(); ++i) {
                    buffer += '\t';
                    copytext::appendValue(buffer, forServer(read.value(i + 1), spec.columns.at(i), key));
                }
                buffer += '\n';
            }
            return true;
        });
    read.reset();
    // The highest key the file ever gave, deleted records included (a file of the earlier layout has none).
    const qint64 highestEver = file.keyCounter(spec.tableName).value_or(0);
    // PostgreSQL reads the first argument as an identifier, so the table name must be quoted to
    // keep its case, but takes the second literally, so the column name must not be.
    PgResult serial = server.execOnce(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                                      {quoteIdentifier(spec.tableName), PgTable::keyColumn()}, doing);
    serial.next();
    const QString sequenceName = serial.value(0).toString(); // quoted by the server
    // The highest of three keys wins, and true marks it as given out, so the next record gets the
    // one after it. With copied keys up to 40, the sequence at 25 and a file counter of 52, it is
    // set to 52 and the next key is 53; key 52 is not used again although its record is gone. The
    // lower bound of 1 is there because a sequence starts at 1 by default and setval refuses 0.
    server.execOnce(
        QStringLiteral("SELECT setval(?::regclass, greatest((SELECT coalesce(max(%1), 0) FROM %2), "
                       "(SELECT last_value FROM %3), ?), true)")
            .arg(quoteIdentifier(PgTable::keyColumn()), quoteIdentifier(spec.tableName), sequenceName),
        {sequenceName, qMax<qint64>(highestEver, 1)},
        QStringLiteral("Cannot move the record keys of %1 on").arg(spec.tableName));
}

// Replaces one server table within one server transaction, so an error at any step leaves its
// former records in place. The key sequence is the exception: PostgreSQL does not roll back
// setval, which at worst leaves a gap in the keys. The caller has made the table and holds its
// lock.
void copyTableToServer(PgConnection &server, const TableSpec &spec, bool replace, QIODevice &out)
{
    SqliteConnection file(folderPath(spec), SqliteConnection::Mode::ReadWrite);
    server.exec(QStringLiteral("BEGIN"), {},
                QStringLiteral("Cannot begin the copy of %1").arg(spec.tableName));
    try {
        // Counted again although copy has done so: that count came before the locks, and a desk
        // may have added records in between.
        const qint64 before = serverCount(server, spec);
        if (before > 0 && !replace)
            throw EDBEngineError(
                QStringLiteral("The table %1 on the server holds %2 records already; nothing was "
                               "copied (give --replace to replace them)")
                    .arg(spec.tableName)
                    .arg(before));
        // PostgreSQL undoes a TRUNCATE on ROLLBACK. Without RESTART IDENTITY it also leaves the
        // key sequence where it stands, so insertOnServer still sees the last key the server gave
        // out.
        if (before > 0)
            server.execOnce(QStringLiteral("TRUNCATE %1").arg(quoteIdentifier(spec.tableName)), {},
                            QStringLiteral("Cannot empty the table %1 on the server").arg(spec.tableName));
        insertOnServer(server, spec, file);
        // Part of the same transaction as the rows, so the table and its kept records change
        // together or not at all.
        pgkeptrecords::replace(server, spec.tableName, spec.columns,
                               keptrecords::read(file, columnNames(spec), true));
        // The server delivers a notification only at COMMIT, so listeners hear of the change when
        // the new rows can be read, and hear nothing after a rollback.
        server.execOnce(QStringLiteral("SELECT pg_notify('tivelmar_changes', ?)"), {spec.tableName}, {});
        server.exec(QStringLiteral("COMMIT"), {},
                    QStringLiteral("Cannot commit the copy of %1").arg(spec.tableName));
    } catch (...) {
        server.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Both sides are counted after the commit, so the line tells what the tables hold and not what
    // was sent.
    writeLine(out, QStringLiteral("%1: %2 records in the folder, %3 on the server")
                       .arg(spec.tableName)
                       .arg(file.rowCount(spec.tableName))
                       .arg(serverCount(server, spec)));
}

// The same steps as copyTableToServer with the transaction on the table file; the server is only
// read. An error from the server, from a row or from the file rolls the file back to its former
// records.
void copyTableToFolder(PgConnection &server, const TableSpec &spec, bool replace, QIODevice &out)
{
    SqliteConnection file(folderPath(spec), SqliteConnection::Mode::ReadWrite);
    // IMMEDIATE takes SQLite's write lock at the start, so another writer stops the copy here and
    // not after rows have been deleted.
    file.exec(QStringLiteral("BEGIN IMMEDIATE"),
              QStringLiteral("Cannot begin the copy of %1").arg(spec.fileName));
    try {
        const qint64 before = file.rowCount(spec.tableName);
        if (before > 0 && !replace)
            throw EDBEngineError(
                QStringLiteral("The table file %1 holds %2 records already; nothing was copied "
                               "(give --replace to replace them)")
                    .arg(spec.fileName)
                    .arg(before));
        if (before > 0)
            file.exec(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(spec.tableName)),
                      QStringLiteral("Cannot empty %1").arg(spec.fileName));
        // One mark for the key and one for each field: a table of 3 fields gives ?,?,?,?.
        const QString marks = QStringList(spec.columns.size() + 1, QStringLiteral("?")).join(u',');
        // Setting rowid explicitly keeps the key each record has on the server; left out, SQLite
        // would number the rows itself.
        SqliteStatement insert(file, QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                                         .arg(quoteIdentifier(spec.tableName), columnList(spec), marks));
        insert.setDoing(QStringLiteral("Cannot write to %1").arg(spec.fileName));
        const qsizetype width = spec.columns.size() + 1;
        // Kept outside the callback to be reused for each row. The fields are views and not
        // copies, so a row has to be bound before the next split changes what they point to.
        QList<QByteArrayView> fields;
        QByteArray scratch;
        // The rows stream from the server (COPY) and go into the file one at a time.
        server.copyOut(
            QStringLiteral("COPY (SELECT %1, %2 FROM %3 ORDER BY %1) TO STDOUT")
                .arg(quoteIdentifier(PgTable::keyColumn()), columnList(spec),
                     quoteIdentifier(spec.tableName)),
            QStringLiteral("Cannot read %1 on the server").arg(spec.tableName), [&](QByteArrayView line) {
                copytext::split(line, fields, scratch);
                // Checked before any field is used: a short row would be read past its end, and
                // the surplus of a long one would go unnoticed.
                if (fields.size() != width)
                    throw EDBEngineError(
                        QStringLiteral(
                            "Cannot read %1 on the server: a row came with %2 fields instead of %3")
                            .arg(spec.tableName)
                            .arg(fields.size())
                            .arg(width));
                insert.bind(1, qint64(std::strtoll(fields.at(0).data(), nullptr, 10)));
                // Parameters count from 1 and the key has taken the first, so the field i is at i
                // + 1 in the row and goes to parameter i + 2: the first field is fields.at(1) and
                // parameter 2.
                for (qsizetype i = 0; i < spec.columns.size(); ++i)
                    insert.bind(int(i) + 2, copytext::storedValue(fields.at(i + 1), spec.columns.at(i).kind ==
                                                                                        FieldKind::Number));
                insert.step();
                // SQLite refuses new values on a statement that has been stepped and not reset.
                insert.reset();
            });
        // Comes after copyOut has ended, because a PostgreSQL connection takes no other query
        // while a COPY is running on it.
        keptrecords::replace(file, spec.tableName, columnNames(spec),
                             pgkeptrecords::read(server, spec.tableName, spec.columns, true));
        file.exec(QStringLiteral("COMMIT"),
                  QStringLiteral("Cannot commit the copy to %1").arg(spec.fileName));
    } catch (...) {
        file.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
    writeLine(out, QStringLiteral("%1: %2 records on the server, %3 in the folder")
                       .arg(spec.tableName)
                       .arg(serverCount(server, spec))
                       .arg(file.rowCount(spec.tableName)));
}

// Relies on runLocationCommand having checked the form: at(1) is --to or --from, and at(2) is the
// connection. Returns 0 or throws; it has no other exit code.
int copy(const QStringList &arguments, QIODevice &out)
{
    const bool toServer = arguments.at(1) == u"--to";
    const bool replace = arguments.contains(QStringLiteral("--replace"));
    PgConnection server(ServerConnection::parse(arguments.at(2)), QStringLiteral("tivelmar-db"));
    server.open();
    server.allowBulkWork();
    if (toServer) {
        // A folder of an earlier layout is brought to the program's first, as a start would.
        databasesetup::upgradeLayout(databasesetup::programDatabaseName());
        // Every file is looked for before createTables changes the server, so one missing file
        // stops the copy with the server untouched.
        for (const TableSpec &spec : tableschemas::all())
            if (!QFileInfo::exists(folderPath(spec)))
                throw EDBEngineError(
                    QStringLiteral("The table file %1 does not exist; there is nothing to copy")
                        .arg(folderPath(spec)));
        pgschema::createTables(server);
    } else {
        pgschema::upgradeLayout(server);
        // The server is the source here. One that lacks tables or fields is refused before
        // anything is made in the folder.
        const QStringList problems = pgschema::check(server);
        if (!problems.isEmpty())
            throw EDBEngineError(problems.join(QStringLiteral("; ")));
        databasesetup::createDatabase(databasesetup::programDatabaseName());
        databasesetup::upgradeLayout(databasesetup::programDatabaseName());
    }
    // Refuse before anything is copied, so a refused copy leaves every table as it was.
    // A table that starts with records of its own (the belt rules) holds settings, not records: the
    // copy always puts the source's in their place.
    const auto replaces = [replace](const TableSpec &spec) { return replace || !spec.initialRows.isEmpty(); };
    // With --replace there is nothing to refuse, so the counts are skipped. Without it, a second
    // table holding 12 records stops the copy before an empty first one is filled.
    if (!replace) {
        for (const TableSpec &spec : tableschemas::all()) {
            if (replaces(spec))
                continue;
            const qint64 held = toServer ? serverCount(server, spec) : fileCount(spec);
            if (held > 0)
                throw EDBEngineError(
                    QStringLiteral("%1 holds %2 records already; nothing was copied (give --replace "
                                   "to replace what the %3 holds)")
                        .arg(toServer ? QStringLiteral("The table %1 on the server").arg(spec.tableName)
                                      : QStringLiteral("The table file %1").arg(spec.fileName))
                        .arg(held)
                        .arg(toServer ? QStringLiteral("server") : QStringLiteral("folder")));
        }
    }
    // No desk may have a record in edit or a new one pending on the target while it is replaced:
    // the copy holds each target table's maintenance lock until it is done.
    const std::shared_ptr<PgEngine> lockEngine = toServer ? PgEngine::connect(server.server()) : nullptr;
    // Owns the lock objects until copy returns or throws, so a refusal at a later table also drops
    // those taken before it. It is declared after lockEngine and is therefore destroyed first.
    std::vector<std::unique_ptr<storage::RecordLocks>> tableLocks;
    for (const TableSpec &spec : tableschemas::all()) {
        std::unique_ptr<storage::RecordLocks> locks =
            toServer ? lockEngine->openTable(QString(), spec.fileName)->recordLocks()
                     : std::make_unique<RecordLockFile>(folderPath(spec));
        // All locks are taken before the first table is written, so a record in edit in the last
        // table stops the whole copy and not just its end.
        if (!locks->tryLockTable())
            throw EDBEngineError(
                QStringLiteral("A desk has a record of %1 in edit; nothing was copied (save or "
                               "cancel it, or close the program, and copy again)")
                    .arg(spec.tableName));
        tableLocks.push_back(std::move(locks));
    }
    // Each table commits by itself: if the third fails, the first two stay copied.
    for (const TableSpec &spec : tableschemas::all()) {
        if (toServer)
            copyTableToServer(server, spec, replaces(spec), out);
        else
            copyTableToFolder(server, spec, replaces(spec), out);
    }
    if (toServer) // the indexes are made over the copied rows, not kept up row by row
        for (const QString &made : pgfolding::makeIndexes(server).made)
            writeLine(out, QStringLiteral("made %1").arg(made));
    return 0;
}

} // namespace

// A form that matches no branch ends in std::nullopt, for example 'use' without a connection.
// value(0) gives an empty string for an empty list, where at(0) would not be allowed.
std::optional<int> runLocationCommand(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    const QString command = arguments.value(0);
    try {
        if (command == u"use" && arguments.size() == 2) {
            const std::unique_ptr<QSettings> settings = DatabaseLocation::userSettings();
            if (arguments.at(1) == u"folder") {
                DatabaseLocation::store(*settings, std::nullopt);
            } else {
                const ServerConnection server = ServerConnection::parse(arguments.at(1));
                PgConnection probe(server, QStringLiteral("tivelmar-db"));
                probe.open(); // a connection that does not work is not kept
                DatabaseLocation::store(*settings, server);
            }
            // Described from the settings just stored, so the line shows what was kept and not
            // what was typed.
            writeLine(out, QStringLiteral("Database in use: %1")
                               .arg(DatabaseLocation::resolve({}, *settings).describe()));
            writeLine(out, QStringLiteral("Settings file: %1").arg(settings->fileName()));
            return 0;
        }
        if (command == u"copy") {
            const bool wellFormed =
                (arguments.size() == 3 || (arguments.size() == 4 && arguments.at(3) == u"--replace")) &&
                (arguments.at(1) == u"--to" || arguments.at(1) == u"--from");
            if (!wellFormed)
                return std::nullopt; // the usage text
            return copy(arguments, out);
        }
        if (command == u"check" && arguments.size() == 1) {
            const DatabaseLocation location = DatabaseLocation::current();
            writeLine(out, QStringLiteral("Database in use: %1").arg(location.describe()));
            // For a folder only the location line is written here; the check itself is left to the
            // caller.
            if (!location.isServer())
                return std::nullopt;
            PgConnection server(*location.server(), QStringLiteral("tivelmar-db"));
            server.open();
            QStringList notes;
            QStringList problems = pgschema::check(server, &notes);
            // The values are looked at only when the layout has no problems, because the queries
            // need the tables to be there.
            const QStringList misfits = problems.isEmpty() ? serverMisfits(server) : QStringList();
            problems += misfits;
            notes += pgfolding::missingIndexes(server);
            for (const QString &note : std::as_const(notes))
                writeLine(out, QStringLiteral("note: ") + note);
            for (const QString &problem : problems)
                writeLine(err, QStringLiteral("problem: ") + problem);
            // Equal sizes mean that no problem came from the layout. With 2 misfits alone, 2
            // equals 2 and the line is written, though the exit code is 1; with 1 layout problem
            // the misfits stay empty, and 1 does not equal 0.
            if (problems.size() == misfits.size())
                writeLine(out, QStringLiteral("All tables open on the server as the program opens them."));
            if (!misfits.isEmpty())
                writeLine(out,
                          QStringLiteral("Some stored values do not fit their field (listed as problems); "
                                         "the program still opens these tables."));
            return problems.isEmpty() ? 0 : 1;
        }
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
    return std::nullopt;
}

} // namespace tivelmar::dbtool
