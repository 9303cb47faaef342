#include "engines/postgres/pgtable.h"

#include "core/errors.h"
#include "engines/postgres/copytext.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgkeptrecords.h"
#include "engines/postgres/pgrecordlocks.h"
#include "engines/postgres/pgrowreader.h"
#include "storage/tableschemas.h"

#include <QDate>
#include <algorithm>

namespace tivelmar {

namespace {

// A column's kind from the server's type name (format_type) and its length.
FileColumn fromServerType(const QString &name, const QString &type)
{
    FileColumn column{name, FileKind::Other, 0, type};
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
    if (column.kind == FileKind::String)
        column.size = type.section(u'(', 1).section(u')', 0, 0).toInt();
    return column;
}

class PgTransaction : public storage::Transaction {
public:
    explicit PgTransaction(PgTable &table)
        : m_table(table)
    {
        PgEngine &engine = table.engine();
        m_xid =
            engine.beginTransaction(QStringLiteral("Cannot begin a transaction on %1").arg(table.location()));
        m_generation = engine.generation();
    }

    ~PgTransaction() override
    {
        if (m_done)
            return;
        PgEngine &engine = m_table.engine();
        engine.setTransactionOpen(false);
        PgConnection &connection = engine.currentConnection();
        if (engine.generation() != m_generation || !connection.isOpen())
            return; // the session that held the transaction is gone, and the server rolled it back
        connection.execQuietly(QStringLiteral("ROLLBACK"));
    }

    void commit() override
    {
        PgEngine &engine = m_table.engine();
        const QString doing = QStringLiteral("Cannot save to %1").arg(m_table.location());
        if (engine.generation() != m_generation || !engine.currentConnection().isOpen())
            throw EDBEngineError(QStringLiteral("%1: the connection to the server was lost before the save; "
                                                "nothing was saved")
                                     .arg(doing));
        PgConnection &connection = engine.currentConnection();
        // Other desks learn of the change when this commits (and not at all when it does not), of
        // every table it wrote: a promotion also writes the student's belt.
        QStringList written = engine.tablesWritten();
        written.removeAll(m_table.tableName());
        written.prepend(m_table.tableName());
        for (const QString &name : std::as_const(written))
            connection.exec(QStringLiteral("SELECT pg_notify('tivelmar_changes', ?)"), {name}, doing);
        m_done = true;
        engine.commitTransaction(m_xid, doing);
        for (const QString &name : std::as_const(written))
            engine.noteLocalChange(name);
    }

private:
    PgTable &m_table;
    quint64 m_generation = 0;
    qint64 m_xid = 0;
    bool m_done = false;
};

} // namespace

QString PgTable::keyColumn()
{
    return QStringLiteral("tivelmar_key"); // the same name as in the table files
}

QVariant PgTable::rawValue(const QVariant &fromServer)
{
    if (fromServer.isNull())
        return {};
    if (fromServer.typeId() == QMetaType::QDate)
        return fromServer.toDate().toString(Qt::ISODate);
    return fromServer;
}

PgTable::PgTable(std::shared_ptr<PgEngine> engine, const QString &name)
    : m_engine(std::move(engine))
{
    setTableName(name);
    PgConnection &connection = m_engine->session();
    const QString doing = QStringLiteral("Cannot read the layout of %1").arg(location());
    // The table, its columns, indexes and rights in one exchange: the 't' row names the table,
    // 'c' rows a column and its type, 'i' rows an index and one of its columns (in order), the
    // 'r' row the rights and the server's collation for matching without regard to case.
    PgResult rows = connection.execOnce(
        QStringLiteral(
            "WITH t AS (SELECT c.oid, c.relname FROM pg_class c WHERE c.relkind IN ('r', 'p') "
            "AND pg_table_is_visible(c.oid) AND lower(c.relname) = lower(?) "
            "ORDER BY (c.relname = ?) DESC LIMIT 1) "
            "SELECT 't', t.relname::text, t.oid::text, 0 FROM t "
            "UNION ALL SELECT 'c', attname::text, format_type(atttypid, atttypmod), attnum FROM pg_attribute "
            "JOIN t ON attrelid = t.oid WHERE attnum > 0 AND NOT attisdropped "
            "UNION ALL SELECT 'i', ic.relname::text, a.attname::text, k.position FROM pg_index i "
            "JOIN t ON i.indrelid = t.oid JOIN pg_class ic ON ic.oid = i.indexrelid "
            "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, position) "
            "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
            "WHERE NOT i.indisprimary "
            "UNION ALL SELECT 'r', (has_table_privilege(t.oid, 'INSERT') AND has_table_privilege(t.oid, "
            "'UPDATE') AND has_table_privilege(t.oid, 'DELETE'))::text, "
            "current_setting('transaction_read_only'), "
            "(EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'))::int FROM t "
            "ORDER BY 1 DESC, 2, 4"),
        {name, name}, doing);
    QList<std::pair<int, FileColumn>> columns;
    bool hasKey = false;
    while (rows.next()) {
        const QString kind = rows.value(0).toString();
        const QString first = rows.value(1).toString();
        const QString second = rows.value(2).toString();
        if (kind == u"t") {
            setTableName(first);
            m_oid = quint32(second.toLongLong());
        } else if (kind == u"c") {
            if (first == keyColumn())
                hasKey = true;
            else
                columns.append({int(rows.value(3).toLongLong()), fromServerType(first, second)});
        } else if (kind == u"i") {
            if (m_indexes.isEmpty() || m_indexes.last().first != first)
                m_indexes.append({first, {}});
            if (second != keyColumn()) // the key only breaks ties
                m_indexes.last().second.append(second);
        } else {
            m_readOnly = first != u"true" || second == u"on";
            m_foldingCollation = pgfolding::collation(rows.value(3).toLongLong() != 0);
        }
    }
    if (m_oid == 0)
        throw EDBEngineError(
            QStringLiteral("The table %1 does not exist in the %2; 'tivelmar-db init' makes it")
                .arg(name, connection.server().describe()));
    std::sort(columns.begin(), columns.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[number, column] : std::as_const(columns))
        m_columns.append(column);
    if (!hasKey)
        throw EDBEngineError(
            QStringLiteral("The table %1 in the %2 has no record key column %3: it was not made "
                           "by 'tivelmar-db init'")
                .arg(tableName(), connection.server().describe(), keyColumn()));
}

QString PgTable::location() const
{
    // Never connects: a message about a lost connection names the table without a new one.
    const ServerConnection &server = m_engine->currentConnection().server();
    return QStringLiteral("the table %1 on the server (%2)").arg(tableName(), server.describe());
}

QString PgTable::quotedKey() const
{
    return quoteIdentifier(keyColumn());
}

QString PgTable::matchesRead(const QString &quotedColumn, const QVariant &read) const
{
    (void)read;
    return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ?");
}

std::unique_ptr<storage::RowReader> PgTable::reader(const storage::ReadSpec &spec)
{
    requireColumns(spec);
    return std::make_unique<PgRowReader>(*this, spec);
}

void PgTable::scan(const QStringList &columns, const storage::StoredRowVisitor &visit)
{
    QStringList select{quoteIdentifier(keyColumn())};
    QList<bool> numbers;
    for (const QString &name : columns) {
        numbers.append(requiredColumn(name).kind == FileKind::Float);
        // Numbers as double precision, everything else as its text (dates in ISO form: DateStyle ISO).
        select.append(quoted(name) +
                      (numbers.last() ? QStringLiteral("::float8") : QStringLiteral("::text")));
    }
    const QString doing = QStringLiteral("Cannot read %1").arg(location());
    std::vector<storage::StoredValue> values(size_t(columns.size()));
    QList<QByteArrayView> fields;
    QByteArray scratch;
    m_engine->session().copyOut(
        QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY %3) TO STDOUT")
            .arg(select.join(u','), quotedTable(), quoteIdentifier(keyColumn())),
        doing, [&](QByteArrayView line) {
            copytext::split(line, fields, scratch);
            if (fields.size() != columns.size() + 1)
                throw EDBEngineError(QStringLiteral("%1: a row came with %2 fields instead of %3")
                                         .arg(doing)
                                         .arg(fields.size())
                                         .arg(columns.size() + 1));
            // The fields go on as the server sent them: texts and dates as their bytes in the row.
            for (qsizetype i = 0; i < numbers.size(); ++i)
                values[size_t(i)] = copytext::storedView(fields.at(i + 1), numbers.at(i));
            visit(std::strtoll(fields.at(0).data(), nullptr, 10), values);
        });
}

std::unique_ptr<storage::RowReader> PgTable::snapshotReader(const storage::ReadSpec &spec)
{
    requireColumns(spec);
    // A session of its own: the engine's session goes on writing and locking meanwhile, and the
    // server ends the transaction when this session closes with the reader.
    auto own = std::make_unique<PgConnection>(m_engine->currentConnection().server(),
                                              QStringLiteral("tivelmar-snapshot"));
    own->allowLongWork(); // a report's stream, which may take minutes
    own->open();
    const QString doing = QStringLiteral("Cannot read %1").arg(location());
    own->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, doing);
    // The first statement fixes the snapshot, now rather than at the first read. A snapshot is
    // read to its end: its stream is planned for all of its rows, not for the first few.
    own->exec(QStringLiteral("SELECT set_config('cursor_tuple_fraction', '1', true)"), {}, doing);
    return std::make_unique<PgRowReader>(*this, spec, std::move(own));
}

quint64 PgTable::changeToken()
{
    return m_engine->changeCount(tableName());
}

std::unique_ptr<storage::Transaction> PgTable::begin()
{
    if (m_readOnly)
        throw EDBEngineError(
            QStringLiteral("Cannot save to %1: this database user may only read it").arg(location()));
    if (m_engine->transactionOpen())
        throw EDBEngineError(QStringLiteral("Another save is in progress on the server connection"));
    return std::make_unique<PgTransaction>(*this);
}

bool PgTable::sharesTransactionsWith(const storage::Table &other) const
{
    const auto *table = dynamic_cast<const PgTable *>(&other);
    return table && table->m_engine == m_engine;
}

void PgTable::requireTransaction(const char *operation) const
{
    if (!m_engine->transactionOpen())
        throw EDBEngineError(QStringLiteral("Cannot %1 %2 outside a transaction")
                                 .arg(QString::fromLatin1(operation), location()));
}

void PgTable::requireWritable(qint64 key) const
{
    if (m_engine->lockLost(m_oid, key))
        throw EDBEngineError(
            QStringLiteral("The lock on the record was lost with the connection to the server, "
                           "and another desk has locked it since: nothing was saved"));
}

qint64 PgTable::insert(const QStringList &columns, const QVariantList &values)
{
    requireTransaction("add a record to");
    const QString doing = QStringLiteral("Cannot add a record to %1").arg(location());
    // A save whose commit was lost and has landed since: the record is there, and its repeat
    // writes the values over it (they may have been changed meanwhile) instead of adding another.
    if (const std::optional<PgEngine::Write> landed =
            m_engine->landedWrite(PgEngine::WriteKind::Insert, m_oid)) {
        if (!columns.isEmpty()) {
            const Statement update = updateStatement(quotedTable(), landed->key, columns, values, {}, {});
            m_engine->session().exec(update.sql, update.bound, doing);
        }
        m_engine->noteWrite(PgEngine::WriteKind::Insert, m_oid, tableName(), landed->key);
        return landed->key;
    }
    const Statement insert = insertStatement(columns, values);
    PgResult query = m_engine->session().exec(insert.sql + QStringLiteral(" RETURNING ") + quotedKey(),
                                              insert.bound, doing);
    query.next();
    const qint64 key = query.value(0).toLongLong();
    m_engine->noteWrite(PgEngine::WriteKind::Insert, m_oid, tableName(), key);
    return key;
}

storage::WriteOutcome PgTable::update(qint64 key, const QStringList &columns, const QVariantList &values,
                                      const QStringList &expectedColumns, const QVariantList &expectedValues)
{
    requireTransaction("write a record of");
    requireWritable(key);
    PgConnection &connection = m_engine->session();
    const QString doing = QStringLiteral("Cannot write the record to %1").arg(location());
    // The repeat of a change that landed with a lost commit finds the record as it wrote it.
    const bool repeated = m_engine->landedWrite(PgEngine::WriteKind::Update, m_oid, key).has_value();
    const storage::WriteOutcome outcome = conditionalUpdate(
        quotedTable(), key, columns, values, repeated ? QStringList() : expectedColumns,
        repeated ? QVariantList() : expectedValues, [&](const Statement &write, bool check) {
            PgResult query = connection.exec(write.sql, write.bound, doing);
            return check ? query.next() : query.numRowsAffected() == 1;
        });
    if (outcome == storage::WriteOutcome::Done)
        m_engine->noteWrite(PgEngine::WriteKind::Update, m_oid, tableName(), key);
    return outcome;
}

storage::WriteOutcome PgTable::remove(qint64 key)
{
    requireTransaction("remove a record of");
    requireWritable(key);
    const bool repeated = m_engine->landedWrite(PgEngine::WriteKind::Remove, m_oid, key).has_value();
    // Kept by the statement that deletes it: a crash loses neither the record nor its deletion.
    const bool removed = pgkeptrecords::removeAndKeep(m_engine->session(), quotedTable(), tableName(), key);
    m_engine->noteWrite(PgEngine::WriteKind::Remove, m_oid, tableName(), key);
    // The repeat of a removal that landed with a lost commit finds it done.
    return removed || repeated ? storage::WriteOutcome::Done : storage::WriteOutcome::Deleted;
}

QList<keptrecords::KeptRow> PgTable::keptRows(const QStringList &columns)
{
    QList<ColumnSpec> specs;
    for (const QString &name : columns)
        specs.append({spelledName(name), FieldKind::Text, 0});
    return pgkeptrecords::read(m_engine->session(), tableName(), specs);
}

keptrecords::PutBack PgTable::putBack(qint64 key)
{
    return pgkeptrecords::putBack(m_engine->session(), quotedTable(), tableName(), key, location());
}

void PgTable::serializeWrites(const QString &topic)
{
    requireTransaction("hold the writes of");
    // A transaction's advisory lock on one bigint: a key space of its own, apart from the record
    // locks' pairs of integers, and let go by the server when the transaction ends either way.
    m_engine->session().exec(
        QStringLiteral("SELECT pg_advisory_xact_lock((?::bigint % 2147483648) * 4294967296 + hashtext(?))"),
        {qint64(m_oid), topic},
        QStringLiteral("Cannot wait for the other desks' saves to %1").arg(location()));
}

qint64 PgTable::highestKeyGiven()
{
    PgConnection &connection = m_engine->session();
    const QString doing = QStringLiteral("Cannot read the record keys of %1").arg(location());
    PgResult sequence = connection.execOnce(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                                            {quotedTable(), keyColumn()}, doing);
    const QString name = sequence.next() ? sequence.value(0).toString() : QString(); // quoted by the server
    QString sql = QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                      .arg(quoteIdentifier(keyColumn()), quotedTable());
    if (!name.isEmpty())
        sql = QStringLiteral(
                  "SELECT greatest((%1), (SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %2))")
                  .arg(sql, name);
    PgResult highest = connection.execOnce(sql, {}, doing);
    return highest.next() ? highest.value(0).toLongLong() : 0;
}

std::unique_ptr<storage::RecordLocks> PgTable::recordLocks()
{
    return std::make_unique<PgRecordLocks>(m_engine, m_oid);
}

} // namespace tivelmar
