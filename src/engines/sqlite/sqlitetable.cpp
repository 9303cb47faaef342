#include "engines/sqlite/sqlitetable.h"

#include "core/errors.h"
#include "engines/sqlite/backgroundcheck.h"
#include "engines/sqlite/keptrecords.h"
#include "engines/sqlite/recordkey.h"
#include "engines/sqlite/recordlockfile.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitereader.h"
#include "engines/sqlite/sqlitesnapshotreader.h"
#include "engines/sqlite/sqlitestatement.h"
#include "engines/sqlite/tablefilecheck.h"
#include "storage/filecolumn.h"

#include <QFileInfo>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tivelmar {

namespace {

// A text or bytes without even an empty value is a blank: written, and compared, as NULL.
QVariant written(const QVariant &value)
{
    if ((value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull()) ||
        (value.typeId() == QMetaType::QByteArray &&
         static_cast<const QByteArray *>(value.constData())->isNull()))
        return {};
    return value;
}

class SqliteTransaction : public storage::Transaction {
public:
    explicit SqliteTransaction(SqliteTable &table)
        : m_table(table)
    {}
    ~SqliteTransaction() override
    {
        if (!m_done)
            m_table.rollbackTransaction();
    }
    void commit() override
    {
        m_done = true;
        try {
            m_table.commitTransaction();
        } catch (...) {
            m_table.rollbackTransaction();
            throw;
        }
    }

private:
    SqliteTable &m_table;
    bool m_done = false;
};

} // namespace

std::unique_ptr<SqliteTable> SqliteTable::open(const QString &path, int busyTimeoutMs, bool inspectOnly,
                                               FileCheckPlan plan)
{
    tablefilecheck::checkEntry(path);
    tablefilecheck::checkHeader(path);
    // Judged by the permission bits, not by access() alone: a program run as root may write anything.
    const auto mayWrite = [](const QString &entry) {
        const QByteArray name = QFile::encodeName(entry);
        struct stat status {};
        return ::stat(name.constData(), &status) == 0 && (status.st_mode & S_IWUSR) &&
               ::access(name.constData(), W_OK) == 0;
    };
    const bool fileReadOnly = !mayWrite(path);
    // SQLite writes its journal beside the file: a folder that may not be written makes every
    // change fail, so the file is opened for reading only and the cursor says why.
    const QString folder = QFileInfo(path).absolutePath();
    const bool folderReadOnly = !fileReadOnly && !mayWrite(folder);
    if (fileReadOnly || folderReadOnly || inspectOnly)
        tablefilecheck::checkNoPendingJournal(path);
    std::unique_ptr<SqliteTable> table(new SqliteTable(path, fileReadOnly || folderReadOnly));
    table->m_inspectOnly = inspectOnly;
    table->m_busyTimeoutMs = busyTimeoutMs;
    table->connect(busyTimeoutMs);
    if (folderReadOnly)
        table->setReadOnlyReason(QStringLiteral("the database folder %1 cannot be written").arg(folder));
    table->m_checkFound = std::move(plan.found);
    // Looking at a file, as `check` does with its own full check, takes no check here.
    table->m_verdictTaken = inspectOnly;
    if (!inspectOnly && plan.known) {
        table->m_checkFound = {}; // told already
        table->takeVerdict(*plan.known);
    }
    table->m_holdCheck = plan.holdUntilAsked;
    table->readSchema();
    // Started once the file has been read here: a journal left by a program that died has been
    // rolled back by then, which the check's read-only connection could not do.
    table->startCheck();
    return table;
}

SqliteTable::SqliteTable(const QString &path, bool readOnly)
    : m_path(path)
    , m_readOnly(readOnly)
{}

SqliteTable::~SqliteTable()
{
    m_check.reset(); // interrupted: its thread ends before the connection closes
}

void SqliteTable::connect(int busyTimeoutMs)
{
    // A file that may only be read, or is only looked at, is opened so that nothing is written.
    const bool reading = m_readOnly || m_inspectOnly;
    m_connection = std::make_unique<SqliteConnection>(
        m_path, reading ? SqliteConnection::Mode::ReadOnly : SqliteConnection::Mode::ReadWrite,
        busyTimeoutMs);
    m_connection->exec(QStringLiteral("PRAGMA synchronous = FULL"),
                       QStringLiteral("Cannot open the table file %1").arg(m_path));
    sqlitereader::registerFunctions(*m_connection);
}

void SqliteTable::setReadOnlyReason(const QString &reason)
{
    m_readOnlyReason = reason;
    m_connection->setReadOnlyReason(reason);
}

void SqliteTable::startCheck()
{
    if (m_verdictTaken || m_check)
        return;
    m_checkContext = std::make_unique<QObject>();
    // The verdict is taken on this thread, at the next turn of its event loop (or by awaitCheck).
    m_check = std::make_unique<BackgroundCheck>(
        m_path,
        [this, context = m_checkContext.get()] {
            QMetaObject::invokeMethod(
                context,
                [this] {
                    if (const std::optional<QString> verdict = m_check->verdict())
                        takeVerdict(*verdict);
                },
                Qt::QueuedConnection);
        },
        m_holdCheck);
}

void SqliteTable::awaitCheck()
{
    if (m_verdictTaken || !m_check)
        return;
    const std::optional<QString> verdict = m_check->wait(std::chrono::seconds(30));
    if (!verdict)
        throw EDBEngineError(QStringLiteral("Cannot write to the table file %1 yet: its check for damage "
                                            "has not finished; try again in a moment")
                                 .arg(m_path));
    takeVerdict(*verdict);
}

void SqliteTable::takeVerdict(const QString &damage)
{
    if (m_verdictTaken)
        return;
    m_verdictTaken = true;
    if (!damage.isEmpty()) {
        // What can still be read stays readable; this connection no longer writes at all.
        m_readOnly = true;
        m_damage = damage;
        setReadOnlyReason(
            QStringLiteral("the table file %1 is damaged (%2), so it is opened for reading only; restore it "
                           "from a backup (tivelmar-db backups lists them)")
                .arg(m_path, damage));
        m_connection->execQuietly(QStringLiteral("PRAGMA query_only = 1"));
    }
    if (m_checkFound)
        m_checkFound(damage);
}

void SqliteTable::forEachRow(const QString &sql, const std::function<void(const SqliteStatement &)> &row)
{
    SqliteStatement statement(*m_connection, sql);
    statement.setDoing(QStringLiteral("Cannot open the table file %1").arg(m_path));
    while (statement.step())
        row(statement);
}

void SqliteTable::readSchema()
{
    // One read transaction for all the reads: one lock of the file instead of one per statement.
    m_connection->exec(QStringLiteral("BEGIN"), QStringLiteral("Cannot open the table file %1").arg(m_path));
    try {
        readSchemaInTransaction();
    } catch (...) {
        m_connection->execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
    m_connection->execQuietly(QStringLiteral("COMMIT"));
    if (m_keyColumn.isEmpty()) {
        // A file of the earlier layout that may be written: it gets its key once it is known to be
        // sound (a damaged one is read by its row ids), then is read again.
        startCheck();
        awaitCheck();
        if (!m_readOnly)
            recordkey::ensureKeyColumn(*m_connection, tableName());
        m_indexes.clear();
        readSchema();
    }
}

void SqliteTable::readSchemaInTransaction()
{
    QStringList tables;
    QStringList others; // views and triggers
    QStringList indexNames;
    forEachRow(
        QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\' ORDER BY rowid"),
        [&](const SqliteStatement &row) {
            const QString type = row.text(0);
            // The deleted records the file keeps are no table of its own (keptrecords.h).
            if (keptrecords::isKeptTable(row.text(2)))
                return;
            if (type == u"table")
                tables.append(row.text(1));
            else if (type == u"view" || type == u"trigger")
                others.append(type + u' ' + row.text(1));
            else if (type == u"index")
                indexNames.append(row.text(1));
        });
    if (tables.size() != 1)
        throw EDBEngineError(
            QStringLiteral("The table file %1 holds %2 tables; a table file holds exactly one")
                .arg(m_path)
                .arg(tables.size()));
    if (!others.isEmpty())
        throw EDBEngineError(QStringLiteral("The table file %1 holds a view or trigger (%2); a table file "
                                            "holds exactly one table and nothing else")
                                 .arg(m_path, others.join(QStringLiteral(", "))));
    setTableName(tables.first());

    bool hasKey = false;
    const auto readColumns = [&] {
        m_columns.clear();
        // cid, name, type, notnull, dflt_value, pk
        forEachRow(QStringLiteral("PRAGMA table_info(") + quotedTable() + u')',
                   [&](const SqliteStatement &row) {
                       const QString name = row.text(1);
                       if (name == QLatin1String(recordkey::columnName) && row.number(5) == 1)
                           hasKey = true;
                       else
                           m_columns.append(filecolumns::fromDeclaration(name, row.text(2)));
                   });
    };
    readColumns();
    m_keyColumn = hasKey ? quoteIdentifier(QString::fromLatin1(recordkey::columnName))
                         : (m_readOnly || m_inspectOnly ? QStringLiteral("rowid") : QString());
    if (m_keyColumn.isEmpty())
        return;

    for (const QString &indexName : std::as_const(indexNames)) {
        QStringList columns;
        // seqno, cid, name
        forEachRow(QStringLiteral("PRAGMA index_info(") + quoteIdentifier(indexName) + u')',
                   [&](const SqliteStatement &row) {
                       columns.append(row.text(2)); // empty for an expression
                   });
        m_indexes.append({indexName, columns});
    }
}

std::unique_ptr<storage::RowReader> SqliteTable::reader(const storage::ReadSpec &spec)
{
    requireColumns(spec);
    return std::make_unique<SqliteReader>(*this, spec);
}

void SqliteTable::scan(const QStringList &columns, const storage::StoredRowVisitor &visit)
{
    requireColumns(columns);
    QStringList select{m_keyColumn};
    for (const QString &column : columns)
        select.append(quoted(column));
    // Finalized however the scan ends, also when the visitor throws: the read transaction ends with it.
    SqliteStatement statement(*m_connection,
                              QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                  .arg(select.join(QStringLiteral(", ")), quotedTable(), m_keyColumn));
    std::vector<storage::StoredValue> values(columns.size());
    while (statement.step()) {
        for (int i = 0; i < int(values.size()); ++i) {
            storage::StoredValue &value = values[i];
            const int column = i + 1;
            switch (statement.type(column)) {
            case SQLITE_INTEGER:
                value.type = storage::StoredValue::Type::Integer;
                value.integer = statement.number(column);
                break;
            case SQLITE_FLOAT:
                value.type = storage::StoredValue::Type::Real;
                value.real = statement.real(column);
                break;
            case SQLITE_TEXT:
                value.type = storage::StoredValue::Type::Text;
                value.bytes = statement.view(column);
                break;
            case SQLITE_BLOB:
                value.type = storage::StoredValue::Type::Blob;
                value.bytes = statement.view(column);
                break;
            default:
                value = {};
                break;
            }
        }
        visit(statement.number(0), values);
    }
}

std::unique_ptr<storage::RowReader> SqliteTable::snapshotReader(const storage::ReadSpec &spec)
{
    requireColumns(spec);
    return std::make_unique<SqliteSnapshotReader>(*this, spec, m_busyTimeoutMs);
}

quint64 SqliteTable::changeToken()
{
    // data_version changes when another connection commits; this program's own commits are
    // counted apart, since they do not change it for the connection that made them. Asking takes
    // the file's read lock, so the answer is kept for the rest of the turn of the event loop (one
    // user action, one timer tick): a long walk inside one turn asks once.
    if (m_versionThisTurn)
        return (m_localChanges << 32) ^ quint64(*m_versionThisTurn);
    if (!m_dataVersion)
        m_dataVersion =
            std::make_unique<SqliteStatement>(*m_connection, QStringLiteral("PRAGMA data_version"), true);
    const bool read = m_dataVersion->step();
    const qint64 version = read ? m_dataVersion->number(0) : 0;
    m_dataVersion->reset();
    if (!read)
        throw EDBEngineError(
            QStringLiteral("Cannot read the table file %1: it gives no data version").arg(m_path));
    m_versionThisTurn = version;
    if (!m_turnContext)
        m_turnContext = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        m_turnContext.get(), [this] { m_versionThisTurn.reset(); }, Qt::QueuedConnection);
    return (m_localChanges << 32) ^ quint64(version);
}

void SqliteTable::requireWritable() const
{
    if (m_readOnly || m_inspectOnly)
        throw EDBEngineError(
            QStringLiteral("Cannot write to the table file %1: %2")
                .arg(m_path, m_inspectOnly                ? QStringLiteral("it is opened to be checked only")
                             : m_readOnlyReason.isEmpty() ? QStringLiteral("it may only be read")
                                                          : m_readOnlyReason));
}

std::unique_ptr<storage::Transaction> SqliteTable::begin()
{
    awaitCheck();
    requireWritable();
    m_connection->exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
    return std::make_unique<SqliteTransaction>(*this);
}

void SqliteTable::commitTransaction()
{
    m_connection->exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
    ++m_localChanges;
    // The files written alongside committed with this one: their cursors see it at once too.
    for (const Alongside &other : m_alongside)
        ++other.table->m_localChanges;
    detachAlongside();
}

void SqliteTable::rollbackTransaction() noexcept
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    m_connection->execQuietly(QStringLiteral("ROLLBACK"));
    detachAlongside();
}

QString SqliteTable::attachAlongside(const std::shared_ptr<SqliteTable> &file)
{
    for (const Alongside &other : m_alongside)
        if (other.table == file)
            return other.schema;
    // A new name each time: one a failed detach left behind is never asked for again.
    const QString schema = quoteIdentifier(QStringLiteral("alongside%1").arg(++m_attachments));
    m_connection->run(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(schema), {file->m_path});
    // Its safety level cannot be set inside the transaction: it keeps SQLite's default, FULL in
    // Debian's build, the level the program sets on its own connections.
    m_alongside.push_back({file, schema});
    // Only rollback journals take part in a commit across files (with a super-journal).
    for (const QString &each : {QStringLiteral("main"), schema})
        if (m_connection->text(QStringLiteral("PRAGMA %1.journal_mode").arg(each))
                .compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
            throw EDBEngineError(
                QStringLiteral("Cannot write %1 in one commit with %2: one of them is in WAL "
                               "mode, in which SQLite commits each file apart")
                    .arg(file->described(), described()));
    return schema;
}

void SqliteTable::detachAlongside() noexcept
{
    // Attached no longer than the transaction: the next one takes no lock on those files.
    for (const Alongside &other : m_alongside)
        m_connection->execQuietly(QStringLiteral("DETACH DATABASE %1").arg(other.schema));
    m_alongside.clear();
}

qint64 SqliteTable::insert(const QStringList &columns, const QVariantList &values)
{
    const Statement insert = insertStatement(columns, values);
    SqliteStatement statement(*m_connection, insert.sql);
    statement.setDoing(QStringLiteral("Cannot save the record in the table file %1").arg(m_path));
    for (int i = 0; i < insert.bound.size(); ++i)
        statement.bind(i + 1, written(insert.bound.at(i)));
    statement.step();
    return m_connection->lastInsertKey();
}

storage::WriteOutcome SqliteTable::update(qint64 key, const QStringList &columns, const QVariantList &values,
                                          const QStringList &expectedColumns,
                                          const QVariantList &expectedValues)
{
    return updateThrough(*m_connection, {}, key, columns, values, expectedColumns, expectedValues);
}

storage::WriteOutcome SqliteTable::updateAlongside(const std::shared_ptr<storage::Table> &other, qint64 key,
                                                   const QStringList &columns, const QVariantList &values,
                                                   const QStringList &expectedColumns,
                                                   const QVariantList &expectedValues)
{
    const std::shared_ptr<SqliteTable> file = std::dynamic_pointer_cast<SqliteTable>(other);
    if (!file)
        return Table::updateAlongside(other, key, columns, values, expectedColumns, expectedValues);
    if (file.get() == this)
        return update(key, columns, values, expectedColumns, expectedValues);
    if (!m_inTransaction)
        throw EDBEngineError(QStringLiteral("Cannot write %1 alongside %2 outside a transaction")
                                 .arg(file->described(), m_path));
    file->awaitCheck();
    file->requireWritable();
    return file->updateThrough(*m_connection, attachAlongside(file), key, columns, values, expectedColumns,
                               expectedValues);
}

storage::WriteOutcome SqliteTable::updateThrough(SqliteConnection &db, const QString &schema, qint64 key,
                                                 const QStringList &columns, const QVariantList &values,
                                                 const QStringList &expectedColumns,
                                                 const QVariantList &expectedValues)
{
    const QString table = schema.isEmpty() ? quotedTable() : schema + u'.' + quotedTable();
    const QString saving = QStringLiteral("Cannot save the record in the table file %1").arg(m_path);
    return conditionalUpdate(table, key, columns, values, expectedColumns, expectedValues,
                             [&](const Statement &write, bool check) {
                                 SqliteStatement statement(db, write.sql);
                                 statement.setDoing(saving);
                                 for (int i = 0; i < write.bound.size(); ++i)
                                     statement.bind(i + 1, written(write.bound.at(i)));
                                 const bool found = statement.step();
                                 return check ? found : db.changes() > 0;
                             });
}

QString SqliteTable::matchesRead(const QString &quotedColumn, const QVariant &read) const
{
    return read.typeId() == QMetaType::QByteArray ? QStringLiteral("CAST(%1 AS BLOB) IS ?").arg(quotedColumn)
                                                  : quotedColumn + QStringLiteral(" IS ?");
}

storage::WriteOutcome SqliteTable::remove(qint64 key)
{
    // Kept in the delete's own transaction: a crash loses neither the record nor its deletion.
    keptrecords::keep(*m_connection, tableName(), key);
    SqliteStatement statement(*m_connection,
                              QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedTable(), m_keyColumn));
    statement.setDoing(QStringLiteral("Cannot delete the record from the table file %1").arg(m_path));
    statement.bind(1, key);
    statement.step();
    return m_connection->changes() > 0 ? storage::WriteOutcome::Done : storage::WriteOutcome::Deleted;
}

QList<keptrecords::KeptRow> SqliteTable::keptRows(const QStringList &columns)
{
    return keptrecords::read(*m_connection, columns);
}

keptrecords::PutBack SqliteTable::putBack(qint64 key)
{
    return keptrecords::putBack(*m_connection, tableName(), key);
}

qint64 SqliteTable::highestKeyGiven()
{
    // AUTOINCREMENT keeps the highest key ever given in sqlite_sequence; a file read by row id
    // has only its highest row now.
    if (!hasKeyColumn())
        return m_connection->number(
            QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(quotedTable()));
    return m_connection->number(
        QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0), "
                       "coalesce((SELECT max(rowid) FROM %1), 0))")
            .arg(quotedTable()),
        {tableName()});
}

std::unique_ptr<storage::RecordLocks> SqliteTable::recordLocks()
{
    return std::make_unique<RecordLockFile>(m_path);
}

void SqliteTable::fail(const QString &doing, int code) const
{
    m_connection->fail(doing, code);
}

} // namespace tivelmar
