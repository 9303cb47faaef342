/*
 * Maps one server table to the storage interface: layout, readers, writes and record locks. The
 * constructor reads columns, indexes and rights from the server's catalog, and the methods build
 * their SQL from that copy. A write needs begin first; insert, update and remove then use the
 * engine's session, commit announces the change to other desks, and a transaction destroyed
 * without commit is rolled back. Rows are addressed by the key column, which is kept out of the
 * column list. The tables of one engine share its session and therefore its single transaction.
 */
#include "data/postgres/pgtable.h"

#include "core/errors.h"
#include "data/postgres/pgconnection.h"
#include "data/postgres/pgengine.h"
#include "data/postgres/pgrecordlocks.h"
#include "data/postgres/pgrowreader.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tivelmar {

namespace {

// A column's kind from the server's type name (format_type) and its length.
FileColumn fromServerType(const QString &name, const QString &type)
{
    FileColumn column{name, FileKind::Other, 0, type};
    // The type name without its length: "character varying(30)" gives "character varying", and the
    // (30) makes it a String of size 30. Without a length the same type is a Memo. Types matched
    // by no branch stay Other.
    const QString base = type.section(u'(', 0, 0).trimmed();
    if (base == u"double precision" || base == u"real" || base == u"numeric")
        column.kind = FileKind::Float;
    else if ((base == u"character varying" || base == u"character") && type.contains(u'('))
        column.kind = FileKind::String;
    else if (base == u"character varying" || base == u"text")
        column.kind = FileKind::Memo;
    else if (base == u"date")
        column.kind = FileKind::Date;
    else if (base == u"integer" || base == u"smallint" || base == u"bigint")
        column.kind = FileKind::Integer;
    else if (base == u"money")
        column.kind = FileKind::Currency;
    else if (base.startsWith(QStringLiteral("time without")) || base.startsWith(QStringLiteral("time with")))
        column.kind = FileKind::Time;
    else if (base.startsWith(QStringLiteral("timestamp")))
        column.kind = FileKind::DateTime;
    // Only a String gets a size; numeric(10,2) is a Float with size 0.
    if (column.kind == FileKind::String)
        column.size = type.section(u'(', 1).section(u')', 0, 0).toInt();
    return column;
}

// One BEGIN on the engine's session, ended by commit or else by the destructor, so an exception
// thrown between two writes undoes both.
class PgTransaction : public storage::Transaction {
public:
    explicit PgTransaction(PgTable &table)
        : m_table(table)
    {
        PgConnection &connection = table.engine().session(); // connects again first if it has to
        // Read after session(), which may have connected again and raised the number.
        m_generation = table.engine().generation();
        connection.exec(QStringLiteral("BEGIN"), {},
                        QStringLiteral("Cannot begin a transaction on %1").arg(table.location()));
        // Set only once BEGIN has succeeded. When it throws, no object exists whose destructor
        // could clear the flag.
        table.engine().setTransactionOpen(true);
    }

    ~PgTransaction() override
    {
        if (m_done)
            return;
        PgEngine &engine = m_table.engine();
        engine.setTransactionOpen(false);
        // Taken without connecting: a new session would have nothing to roll back.
        PgConnection &connection = engine.currentConnection();
        if (engine.generation() != m_generation || !connection.isOpen())
            return; // the session that held the transaction is gone, and the server rolled it back
        QSqlQuery rollback(connection.database());
        // A failure is swallowed, since a destructor must not throw; a lost session is closed so
        // that the next use connects again.
        if (!rollback.exec(QStringLiteral("ROLLBACK")) && connection.lostWith(rollback.lastError()))
            connection.close();
    }

    void commit() override
    {
        PgEngine &engine = m_table.engine();
        if (engine.generation() != m_generation || !engine.session().isOpen())
            throw EDBEngineError(
                QStringLiteral("Cannot save to %1: the connection to the server was lost before "
                               "the save; nothing was saved")
                    .arg(m_table.location()));
        PgConnection &connection = engine.session();
        // Other desks learn of the change when this commits (and not at all when it does not).
        connection.exec(QStringLiteral("SELECT pg_notify('tivelmar_changes', ?)"), {m_table.tableName()},
                        QStringLiteral("Cannot save to %1").arg(m_table.location()));
        // From here on the destructor does nothing, because a COMMIT that fails ends the
        // transaction too. If the notification before it fails, as it does when an earlier
        // statement broke the transaction, m_done is still false and the destructor rolls back.
        m_done = true;
        engine.setTransactionOpen(false);
        QSqlQuery query(connection.database());
        if (!query.exec(QStringLiteral("COMMIT")))
            connection.fail(
                QStringLiteral("Cannot save to %1; whether the server kept the change is not known "
                               "when the connection was lost, so look at the record again")
                    .arg(m_table.location()),
                query.lastError());
        // Counted at once, so readers in this program see the change before the server's
        // notification comes in.
        engine.noteLocalChange(m_table.tableName());
    }

private:
    PgTable &m_table;
    // The engine's generation at BEGIN; another number later means that the session holding this
    // transaction is gone.
    quint64 m_generation = 0;
    bool m_done = false;
};

} // namespace

QString PgTable::keyColumn()
{
    return QStringLiteral("tivelmar_key"); // the same name as in the table files
}

// Brings a value into the form the table files use: a null of whatever type becomes an invalid
// QVariant, and a date becomes its ISO text, such as "2024-03-05". Other values pass unchanged.
QVariant PgTable::rawValue(const QVariant &fromServer)
{
    if (fromServer.isNull())
        return {};
    if (fromServer.typeId() == QMetaType::QDate)
        return fromServer.toDate().toString(Qt::ISODate);
    return fromServer;
}

PgTable::PgTable(std::shared_ptr<PgEngine> engine, quint32 oid, QString name)
    : m_engine(std::move(engine))
    , m_oid(oid)
    , m_name(std::move(name))
{
    PgConnection &connection = m_engine->session();
    const QString doing = QStringLiteral("Cannot read the layout of %1").arg(location());
    // Columns with numbers of 0 or below are the server's own, and dropped columns keep a row in
    // the catalog, so both are left out. The order is that of the table's definition.
    QSqlQuery columns = connection.exec(
        QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute "
                       "WHERE attrelid = ? AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
        {qint64(oid)}, doing);
    bool hasKey = false;
    while (columns.next()) {
        const QString column = columns.value(0).toString();
        // The key is noted but not added to m_columns, so column() does not find it and callers do
        // not see it as a field.
        if (column == keyColumn()) {
            hasKey = true;
            continue;
        }
        m_columns.append(fromServerType(column, columns.value(1).toString()));
    }
    if (!hasKey)
        throw EDBEngineError(
            QStringLiteral("The table %1 in the %2 has no record key column %3: it was not made "
                           "by 'tivelmar-db init'")
                .arg(m_name, connection.server().describe(), keyColumn()));

    // One row for each column of an index, sorted so that the rows of an index stand together in
    // column order. The primary key's index is left out. An expression has column number 0 and
    // matches no pg_attribute row, so an index made only of expressions does not appear.
    QSqlQuery indexes = connection.exec(
        QStringLiteral("SELECT ic.relname, a.attname FROM pg_index i "
                       "JOIN pg_class ic ON ic.oid = i.indexrelid "
                       "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, position) "
                       "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                       "WHERE i.indrelid = ? AND NOT i.indisprimary ORDER BY ic.relname, k.position"),
        {qint64(oid)}, doing);
    while (indexes.next()) {
        const QString index = indexes.value(0).toString();
        const QString column = indexes.value(1).toString();
        // A new index name starts a new entry. An index on (name, tivelmar_key) ends up as just
        // name.
        if (m_indexes.isEmpty() || m_indexes.last().first != index)
            m_indexes.append({index, {}});
        if (column != keyColumn()) // the key only breaks ties
            m_indexes.last().second.append(column);
    }

    QSqlQuery rights = connection.exec(
        QStringLiteral(
            "SELECT has_table_privilege(?::oid, 'INSERT') AND has_table_privilege(?::oid, 'UPDATE') "
            "AND has_table_privilege(?::oid, 'DELETE'), current_setting('transaction_read_only'), "
            "EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu')"),
        {qint64(oid), qint64(oid), qint64(oid)}, doing);
    // A SELECT without FROM gives exactly one row, so the result of next() needs no test.
    rights.next();
    // Writing takes all three rights: a user who may insert and update but not delete gets a
    // read-only table. transaction_read_only is also on when the server is a standby.
    m_readOnly = !rights.value(0).toBool() || rights.value(1).toString() == u"on";
    // Without ICU collations in the server the database's default one is used. Both names are kept
    // with their double quotes, ready to go into SQL.
    m_foldingCollation =
        rights.value(2).toBool() ? QStringLiteral("\"und-x-icu\"") : QStringLiteral("\"default\"");
}

QString PgTable::location() const
{
    // Never connects: a message about a lost connection names the table without a new one.
    const ServerConnection &server = m_engine->currentConnection().server();
    return QStringLiteral("the table %1 of the %2").arg(m_name, server.describe());
}

// Exact spelling goes first, because a server table can have both "Name" and "NAME". The pointer
// leads into m_columns and must not outlive the table; nullptr means no such field, which includes
// the key column.
const FileColumn *PgTable::column(const QString &name) const
{
    for (const FileColumn &column : m_columns)
        if (column.name == name)
            return &column;
    for (const FileColumn &column : m_columns)
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// std::nullopt means that there is no such index; an empty list means an index on the key alone.
std::optional<QStringList> PgTable::indexColumns(const QString &indexName) const
{
    for (const auto &[name, columns] : m_indexes)
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            return columns;
    return std::nullopt;
}

// Quoted names are case-sensitive on the server, so the caller's spelling is first replaced by the
// server's: NAME becomes "Name" if the column is called that.
QString PgTable::quoted(const QString &identifier) const
{
    return quoteIdentifier(serverName(identifier));
}

QString PgTable::serverName(const QString &name) const
{
    if (name == keyColumn())
        return name;
    const FileColumn *found = column(name);
    // An unknown name goes through unchanged, and the server then reports the missing field.
    return found ? found->name : name;
}

QString PgTable::quotedTable() const
{
    return quoteIdentifier(m_name);
}

// Stops at the first unknown field, before any SQL is built. The key column is refused as well,
// since it is not in m_columns.
void PgTable::requireColumns(const storage::ReadSpec &spec) const
{
    for (const QString &name : spec.columns + spec.orderColumns)
        if (!column(name))
            throw EDBEngineError(QStringLiteral("The field %1 does not exist in %2").arg(name, location()));
}

std::unique_ptr<storage::RowReader> PgTable::reader(const storage::ReadSpec &spec)
{
    requireColumns(spec);
    // The reader keeps a reference to this table, so the table has to outlive it.
    return std::make_unique<PgRowReader>(*this, spec);
}

std::unique_ptr<storage::RowReader> PgTable::snapshotReader(const storage::ReadSpec &spec)
{
    requireColumns(spec);
    // A session of its own: the engine's session goes on writing and locking meanwhile, and the
    // server ends the transaction when this session closes with the reader.
    auto own = std::make_unique<PgConnection>(m_engine->currentConnection().server(),
                                              QStringLiteral("tivelmar-snapshot"));
    own->open();
    const QString doing = QStringLiteral("Cannot read %1").arg(location());
    own->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, doing);
    // The first statement fixes the snapshot, now rather than at the first read.
    own->exec(QStringLiteral("SELECT 1"), {}, doing);
    return std::make_unique<PgRowReader>(*this, spec, std::move(own));
}

// Only good for comparing with an earlier token: a different one means the table may have changed,
// and it can also move when the session reconnects.
quint64 PgTable::changeToken()
{
    return m_engine->changeCount(m_name);
}

std::unique_ptr<storage::Transaction> PgTable::begin()
{
    if (m_readOnly)
        throw EDBEngineError(
            QStringLiteral("Cannot save to %1: this database user may only read it").arg(location()));
    // The session can hold one transaction at a time, so one begun on another table of the same
    // engine is in the way too.
    if (m_engine->transactionOpen())
        throw EDBEngineError(QStringLiteral("Another save is in progress on the server connection"));
    return std::make_unique<PgTransaction>(*this);
}

// Looks at the engine's flag, so a transaction begun on another table of the engine passes as
// well. operation completes the message, as in "Cannot add a record to ...".
void PgTable::requireTransaction(const char *operation) const
{
    if (!m_engine->transactionOpen())
        throw EDBEngineError(QStringLiteral("Cannot %1 %2 outside a transaction")
                                 .arg(QString::fromLatin1(operation), location()));
}

// Refuses a record whose lock was noted as lost on reconnecting. It does not check that the caller
// ever locked the record.
void PgTable::requireWritable(qint64 key) const
{
    if (m_engine->lockLost(m_oid, key))
        throw EDBEngineError(
            QStringLiteral("The lock on the record was lost with the connection to the server, "
                           "and another desk has locked it since: nothing was saved"));
}

// Returns the key the server gave the new row. values go with columns by position. With the
// columns Name and Qty the statement is INSERT INTO "T" ("Name", "Qty") VALUES (?, ?) RETURNING
// the key.
qint64 PgTable::insert(const QStringList &columns, const QVariantList &values)
{
    requireTransaction("add a record to");
    QStringList names;
    QStringList marks;
    for (const QString &name : columns) {
        names.append(quoted(name));
        marks.append(QStringLiteral("?"));
    }
    // PostgreSQL does not accept an empty column list, so a record without values needs DEFAULT
    // VALUES.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                                  .arg(quotedTable(), quoteIdentifier(keyColumn()))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                  .arg(quotedTable(), names.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", ")), quoteIdentifier(keyColumn()));
    QSqlQuery query =
        m_engine->session().exec(sql, values, QStringLiteral("Cannot add a record to %1").arg(location()));
    query.next();
    return query.value(0).toLongLong();
}

// Writes only if the record still holds the values the caller last saw, testing and writing in one
// statement so that no other desk can get in between. If a quantity was expected to be 5 and is
// now 7, no row matches, the row still exists, and the outcome is Changed.
storage::WriteOutcome PgTable::update(qint64 key, const QStringList &columns, const QVariantList &values,
                                      const QStringList &expectedColumns, const QVariantList &expectedValues)
{
    requireTransaction("write a record of");
    requireWritable(key);
    PgConnection &connection = m_engine->session();
    const QString doing = QStringLiteral("Cannot write the record to %1").arg(location());
    QStringList sets;
    for (const QString &name : columns)
        sets.append(quoted(name) + QStringLiteral(" = ?"));
    QString where = quoteIdentifier(keyColumn()) + QStringLiteral(" = ?");
    // The values must follow the order of the marks in the SQL: new values, then the key, then the
    // expected values.
    QVariantList bound = values;
    bound.append(key);
    // With a plain = a blank would not match a blank, and a record with an empty field could never
    // be written. An expected value missing from the list counts as blank.
    for (qsizetype i = 0; i < expectedColumns.size(); ++i) {
        where += QStringLiteral(" AND ") + quoted(expectedColumns.at(i)) +
                 QStringLiteral(" IS NOT DISTINCT FROM ?");
        bound.append(expectedValues.value(i));
    }
    // Nothing to write: the check alone, locking the row as an update would.
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE").arg(quotedTable(), where)
                            : QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(quotedTable(), sets.join(QStringLiteral(", ")), where);
    QSqlQuery query = connection.exec(sql, bound, doing);
    const bool written = columns.isEmpty() ? query.next() : query.numRowsAffected() == 1;
    if (written)
        return storage::WriteOutcome::Done;
    // No row matched, so a second look by key alone tells a changed record from a deleted one.
    QSqlQuery exists = connection.exec(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quotedTable(), quoteIdentifier(keyColumn())),
        {key}, doing);
    return exists.next() ? storage::WriteOutcome::Changed : storage::WriteOutcome::Deleted;
}

// Goes by the key alone and compares no values, so a change made by another desk does not stop it.
// No row hit means that the record was already gone.
storage::WriteOutcome PgTable::remove(qint64 key)
{
    requireTransaction("remove a record of");
    requireWritable(key);
    QSqlQuery query = m_engine->session().exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedTable(), quoteIdentifier(keyColumn())), {key},
        QStringLiteral("Cannot remove the record from %1").arg(location()));
    return query.numRowsAffected() == 1 ? storage::WriteOutcome::Done : storage::WriteOutcome::Deleted;
}

// Finds the highest key ever handed out, which can lie above the highest one present: with 40 the
// highest in the table and the sequence at 57, because later rows were deleted or rolled back, the
// result is 57.
qint64 PgTable::highestKeyGiven()
{
    PgConnection &connection = m_engine->session();
    const QString doing = QStringLiteral("Cannot read the record keys of %1").arg(location());
    // The server parses the first argument as an identifier, so it is quoted, but takes the column
    // name literally, so that is not. Without a sequence the answer is null and the name stays
    // empty.
    QSqlQuery sequence = connection.exec(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                                         {quotedTable(), keyColumn()}, doing);
    const QString name = sequence.next() ? sequence.value(0).toString() : QString(); // quoted by the server
    QString sql = QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                      .arg(quoteIdentifier(keyColumn()), quotedTable());
    // A sequence not used yet already shows its start value, with is_called false. Counting that
    // as 0 makes a new, empty table give 0 and not 1.
    if (!name.isEmpty())
        sql = QStringLiteral(
                  "SELECT greatest((%1), (SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %2))")
                  .arg(sql, name);
    QSqlQuery highest = connection.exec(sql, {}, doing);
    return highest.next() ? highest.value(0).toLongLong() : 0;
}

std::unique_ptr<storage::RecordLocks> PgTable::recordLocks()
{
    // The locks get the same table number that requireWritable passes to lockLost.
    return std::make_unique<PgRecordLocks>(m_engine, m_oid);
}

} // namespace tivelmar
