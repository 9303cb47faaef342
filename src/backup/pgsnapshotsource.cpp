/*
 * Reads the program's tables over one server connection and turns each into a SQLite file.
 * beginBackup opens the transaction and fills m_tables with the oid and server spelling of the
 * tables it finds; hasTable and snapshot answer from that map, so both need a begun backup and
 * find nothing after endBackup. snapshot settles the columns, streams the rows in key order to a
 * TableFileWriter, closes the file with its key counter and then adds the kept deleted records.
 */
#include "backup/pgsnapshotsource.h"

#include "backup/backuperror.h"
#include "backup/tablefilewriter.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgkeptrecords.h"
#include "engines/postgres/pgtable.h"
#include "engines/sqlite/keptrecords.h"
#include "engines/sqlite/sqliteconnection.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

#include "engines/postgres/copytext.h"

#include <cmath>

namespace tivelmar {

namespace {

QString keyColumn()
{
    return quoteIdentifier(PgTable::keyColumn());
}

} // namespace

PgSnapshotSource::PgSnapshotSource(ServerConnection server, int rowsPerBatch)
    : m_server(std::move(server))
    , m_rowsPerBatch(qMax(1, rowsPerBatch))
{}

PgSnapshotSource::~PgSnapshotSource()
{
    endBackup();
}

QString PgSnapshotSource::describe() const
{
    return QStringLiteral("the PostgreSQL %1").arg(m_server.describe());
}

void PgSnapshotSource::beginBackup()
{
    // A backup still open is rolled back first: PostgreSQL answers a BEGIN inside a transaction
    // with a mere warning and would go on with the old snapshot.
    endBackup();
    // A connection that is still open serves the next backup too; a lost one is replaced.
    if (!m_connection || !m_connection->isOpen()) {
        m_connection = std::make_unique<PgConnection>(m_server, QStringLiteral("tivelmar-backup"));
        m_connection->open();
    }
    const QString doing =
        QStringLiteral("Cannot read the tables of the %1 for a backup").arg(m_server.describe());
    m_connection->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, doing);
    // Set only once BEGIN has succeeded, and before the query below: if that one throws, endBackup
    // still knows there is a transaction to roll back.
    m_inTransaction = true;
    // The first statement fixes the snapshot that every table is read in.
    QStringList names;
    // One placeholder and one value per table, in step: three tables give "lower(?), lower(?),
    // lower(?)". The server folds both sides, so one rule of letter case applies.
    QStringList places;
    QVariantList values;
    for (const TableSpec &spec : tableschemas::all()) {
        names.append(spec.tableName);
        places.append(QStringLiteral("lower(?)"));
        values.append(spec.tableName);
    }
    // Takes ordinary and partitioned tables, not views, and only those the search path finds by
    // bare name, since the later statements name the table without a schema.
    PgResult query = m_connection->execOnce(
        QStringLiteral("SELECT c.oid, c.relname FROM pg_class c WHERE c.relkind IN ('r', 'p') "
                       "AND pg_table_is_visible(c.oid) AND lower(c.relname) IN (%1)")
            .arg(places.join(QStringLiteral(", "))),
        values, doing);
    while (query.next()) {
        const QString name = query.value(1).toString();
        const QString key = name.toLower();
        // A name spelt as the program spells it wins over one that differs in letter case.
        if (m_tables.contains(key) && !names.contains(name))
            continue;
        // For a table the program spells "Abc", a server holding both "ABC" and "Abc" yields "Abc"
        // in whichever order they come: it replaces the other or makes it be skipped. The oid is
        // read as 64 bits because it is unsigned: 3000000000 would not fit an int.
        m_tables.insert(key, {quint32(query.value(0).toLongLong()), name});
    }
}

void PgSnapshotSource::endBackup() noexcept
{
    m_tables.clear();
    if (!m_inTransaction)
        return;
    // Lowered before the ROLLBACK, so a second call, such as the destructor's, sends nothing.
    // Rolling back loses nothing, as the transaction only reads.
    m_inTransaction = false;
    if (m_connection)
        m_connection->execQuietly(QStringLiteral("ROLLBACK"));
}

bool PgSnapshotSource::hasTable(const TableSpec &spec) const
{
    return m_tables.contains(spec.tableName.toLower());
}

// Returns the names in the order of spec.columns, which snapshot relies on to match fields to
// columns. The first column not found ends the backup of the table.
QStringList PgSnapshotSource::serverColumns(const TableSpec &spec, quint32 oid)
{
    PgResult query = m_connection->execOnce(
        QStringLiteral(
            "SELECT attname FROM pg_attribute WHERE attrelid = ?::oid AND attnum > 0 AND NOT attisdropped"),
        {qint64(oid)}, QStringLiteral("Cannot read the fields of %1 on the server").arg(spec.tableName));
    QHash<QString, QString> byName;
    while (query.next()) {
        const QString name = query.value(0).toString();
        // Of two fields differing only in case, the all-lower-case one wins: "Name" and "name"
        // give "name". Otherwise the first one read stays.
        if (!byName.contains(name.toLower()) || name == name.toLower())
            byName.insert(name.toLower(), name);
    }
    QStringList columns;
    for (const ColumnSpec &column : spec.columns) {
        const QString found = byName.value(column.name.toLower());
        if (found.isEmpty())
            throw EBackupError(QStringLiteral("The table %1 on the %2 has no field %3; 'tivelmar-db check' "
                                              "says what else it lacks")
                                   .arg(spec.tableName, m_server.describe(), column.name));
        columns.append(found);
    }
    if (!byName.contains(PgTable::keyColumn()))
        throw EBackupError(QStringLiteral("The table %1 on the %2 has no record key (%3)")
                               .arg(spec.tableName, m_server.describe(), PgTable::keyColumn()));
    return columns;
}

void PgSnapshotSource::snapshot(const TableSpec &spec, const QString &targetPath, std::stop_token stop)
{
    if (!m_inTransaction || !hasTable(spec))
        throw EBackupError(QStringLiteral("The table %1 is not in the snapshot of the %2")
                               .arg(spec.tableName, m_server.describe()));
    const ServerTable table = m_tables.value(spec.tableName.toLower());
    const QStringList columns = serverColumns(spec, table.oid);
    // The file is written on a thread of its own while the next batch comes from the server.
    TableFileWriter writer(targetPath, spec);
    // The key goes first, so column i of the spec arrives as field i + 1, and five columns make a
    // width of six.
    QStringList sourceColumns{keyColumn()};
    for (const QString &column : columns)
        sourceColumns.append(quoteIdentifier(column));
    const QString doing =
        QStringLiteral("Cannot read the table %1 on the server for a backup").arg(spec.tableName);
    // The rows come as one stream (COPY), parsed and handed to the writer a batch at a time.
    QList<QVariantList> rows;
    rows.reserve(m_rowsPerBatch);
    const qsizetype width = spec.columns.size() + 1;
    QList<QByteArrayView> fields;
    QByteArray scratch;
    // COPY takes no bound parameters, so the names are quoted into its text. Copying from a SELECT
    // gives the key order and also reads the rows of a partitioned table.
    m_connection->copyOut(
        QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY %3) TO STDOUT")
            .arg(sourceColumns.join(u','), quoteIdentifier(table.name), keyColumn()),
        doing, [&](QByteArrayView line) {
            copytext::split(line, fields, scratch);
            // Checked before any field is taken by position: a short row would be read past its
            // end, a long one would be cut without notice.
            if (fields.size() != width)
                throw EBackupError(QStringLiteral("%1: a row came with %2 fields instead of %3")
                                       .arg(doing)
                                       .arg(fields.size())
                                       .arg(width));
            QVariantList values;
            values.reserve(width);
            values.append(std::strtoll(fields.at(0).data(), nullptr, 10));
            for (qsizetype i = 0; i < spec.columns.size(); ++i) {
                QVariant value = copytext::storedValue(fields.at(i + 1),
                                                       spec.columns.at(i).kind == FieldKind::Number, true);
                // SQLite would keep a NaN as a blank: it goes into the file as the server writes it.
                if (value.typeId() == QMetaType::Double && std::isnan(value.toDouble()))
                    value = QStringLiteral("NaN");
                values.append(std::move(value));
            }
            rows.append(std::move(values));
            if (rows.size() >= m_rowsPerBatch) {
                // Looked at only when a batch is full, so a stop may wait for up to a batch of
                // rows.
                if (stop.stop_requested())
                    throw EBackupStopped();
                // The exchange leaves rows empty for the next batch, without its old storage,
                // hence the new reserve.
                writer.add(std::exchange(rows, {}));
                rows.reserve(m_rowsPerBatch);
            }
        });
    // A table smaller than one batch never reaches the check in the stream, so a stop is looked
    // for once more here.
    if (stop.stop_requested())
        throw EBackupStopped();
    // The remainder: 2500 rows in batches of 1000 leave 500 here. It is empty for an empty table
    // or an exact multiple.
    writer.add(std::move(rows));
    writer.finish(highestKeyGiven(*m_connection, table.name));
    // The deleted records the server keeps for the table, as of the same moment, go into its file.
    const QList<keptrecords::KeptRow> kept =
        pgkeptrecords::read(*m_connection, table.name, spec.columns, true);
    if (!kept.isEmpty()) {
        QStringList names;
        for (const ColumnSpec &column : spec.columns)
            names.append(column.name);
        // The file is opened again only after the writer has finished it. The names are the
        // program's, not the server's, and one transaction puts in all the kept records or none.
        SqliteConnection file(targetPath, SqliteConnection::Mode::ReadWrite);
        file.exec(QStringLiteral("BEGIN"));
        keptrecords::replace(file, spec.tableName, names, kept);
        file.exec(QStringLiteral("COMMIT"));
    }
}

void PgSnapshotSource::copyAsFound(const TableSpec &spec, const QString &targetPath)
{
    Q_UNUSED(targetPath)
    throw EBackupError(QStringLiteral("The table %1 on the %2 could not be read as a whole, and a table on a "
                                      "server cannot be kept as it is found")
                           .arg(spec.tableName, m_server.describe()));
}

QString PgSnapshotSource::keySequence(PgConnection &connection, const QString &serverTable)
{
    // The function parses its first argument as an identifier, so an unquoted "Abc" would be
    // sought as "abc"; the second is taken literally. Without a sequence it gives null, which
    // becomes the empty string highestKeyGiven tests for.
    PgResult query =
        connection.execOnce(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                            {quoteIdentifier(serverTable), PgTable::keyColumn()},
                            QStringLiteral("Cannot find the record keys of %1").arg(serverTable));
    return query.next() ? query.value(0).toString() : QString();
}

qint64 PgSnapshotSource::highestKeyGiven(PgConnection &connection, const QString &serverTable)
{
    const QString doing = QStringLiteral("Cannot read the record keys of %1 on the server").arg(serverTable);
    const QString sequence = keySequence(connection, serverTable);
    // Takes the larger of the two because either may lead: with key 42 deleted and 40 the highest
    // left, the sequence gives 42; with a record put in under key 50, the table gives 50. The CASE
    // keeps a user without rights on the sequence from failing, and a sequence not yet used counts
    // as 0.
    PgResult query =
        sequence.isEmpty()
            ? connection.execOnce(QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                                      .arg(keyColumn(), quoteIdentifier(serverTable)),
                                  {}, doing)
            : connection.execOnce(QStringLiteral("SELECT greatest(coalesce(max(%1), 0), coalesce(CASE WHEN "
                                                 "has_sequence_privilege(?, 'SELECT,USAGE') THEN "
                                                 "pg_sequence_last_value(?::regclass) END, 0)) FROM %2")
                                      .arg(keyColumn(), quoteIdentifier(serverTable)),
                                  {sequence, sequence}, doing);
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace tivelmar
