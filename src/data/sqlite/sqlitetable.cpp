#include "data/sqlite/sqlitetable.h"

#include "core/errors.h"
#include "data/sqlite/backgroundcheck.h"
#include "data/sqlite/recordkey.h"
#include "data/sqlite/recordlockfile.h"
#include "data/sqlite/sqlitereader.h"
#include "data/sqlite/sqlitesnapshotreader.h"
#include "data/sqlite/tablefilecheck.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tivelmar {

namespace {

int sqliteCode(const QSqlError &error)
{
    // The low byte is the primary result code; the higher bits only refine it.
    // SQLITE_BUSY_SNAPSHOT, 517, gives 517 & 0xff = 5, which is SQLITE_BUSY. An error without a
    // native code gives 0, and describe() then falls back to the driver's own text.
    return error.nativeErrorCode().toInt() & 0xff;
}

// Rolls back on destruction unless commit() was called, so a caller that leaves early through an
// exception leaves no half-done write. It holds a plain reference, so the table must outlive it.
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
        // Set before the attempt: whichever way the commit goes, the destructor has nothing left
        // to do, because the catch below does the rollback itself.
        m_done = true;
        try {
            m_table.commitTransaction();
        } catch (...) {
            // A COMMIT that fails, for instance because a reader still holds the file, leaves the
            // transaction open. Without this rollback the write lock would stay and the next BEGIN
            // on this connection would fail.
            m_table.rollbackTransaction();
            throw;
        }
    }

private:
    SqliteTable &m_table;
    bool m_done = false;
};

} // namespace

// The table is held by a unique_ptr from the start, so a throw in connect() or readSchema() runs
// the destructor, which closes and removes the connection.
std::unique_ptr<SqliteTable> SqliteTable::open(const QString &path, int busyTimeoutMs, bool inspectOnly,
                                               FileCheckPlan plan)
{
    tablefilecheck::checkEntry(path);
    tablefilecheck::checkHeader(path);
    // Judged by the permission bits, not by access() alone: a program run as root may write anything.
    const auto mayWrite = [](const QString &entry) {
        const QByteArray name = QFile::encodeName(entry);
        struct stat status {};
        // A failed stat counts as not writable. For root and a file of mode 0444, access() would
        // say yes, but the owner's write bit is clear, so the answer is no; access() then covers
        // an ordinary user who is not the owner.
        return ::stat(name.constData(), &status) == 0 && (status.st_mode & S_IWUSR) &&
               ::access(name.constData(), W_OK) == 0;
    };
    const bool fileReadOnly = !mayWrite(path);
    // SQLite writes its journal beside the file: a folder that may not be written makes every
    // change fail, so the file is opened for reading only and the cursor says why.
    const QString folder = QFileInfo(path).absolutePath();
    // True only when the file itself could be written, so the folder is named as the reason only
    // when it is the sole obstacle. A file that is itself read-only leaves m_readOnlyReason empty,
    // and begin() uses its general wording.
    const bool folderReadOnly = !fileReadOnly && !mayWrite(folder);
    // These are the cases in which connect() uses mode=ro, and such a connection cannot roll back
    // a journal left beside the file.
    if (fileReadOnly || folderReadOnly || inspectOnly)
        tablefilecheck::checkNoPendingJournal(path);
    std::unique_ptr<SqliteTable> table(new SqliteTable(path, fileReadOnly || folderReadOnly));
    table->m_inspectOnly = inspectOnly;
    if (folderReadOnly)
        table->m_readOnlyReason = QStringLiteral("the database folder %1 cannot be written").arg(folder);
    table->m_busyTimeoutMs = busyTimeoutMs;
    table->connect(busyTimeoutMs);
    table->m_checkFound = std::move(plan.found);
    // Looking at a file, as `check` does with its own full check, takes no check here.
    table->m_verdictTaken = inspectOnly;
    // A verdict already known is applied after connect(), since takeVerdict() needs the handle,
    // and before readSchema(), so that a file known to be damaged is read by its row ids and is
    // not given a key column.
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

// The object's address makes the connection name unique among the tables alive at one time, which
// Qt needs: adding a connection under a name in use replaces the older one.
SqliteTable::SqliteTable(const QString &path, bool readOnly)
    : m_path(path)
    , m_connectionName(QStringLiteral("tivelmar-table-%1").arg(quintptr(this), 0, 16))
    , m_readOnly(readOnly)
{}

SqliteTable::~SqliteTable()
{
    m_check.reset(); // interrupted: its thread ends before the connection closes
    // A statement that is not finalized keeps SQLite from really closing the connection, so this
    // comes before db.close().
    if (m_dataVersion)
        sqlite3_finalize(m_dataVersion);
    {
        // The inner block ends the life of this QSqlDatabase copy before removeDatabase(), which
        // otherwise finds the connection still in use. The false keeps the lookup from opening the
        // connection again.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SqliteTable::connect(int busyTimeoutMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // mode=rw never creates a missing file; mode=ro never writes.
    const bool reading = m_readOnly || m_inspectOnly;
    // Full encoding keeps characters of the path from being read as URI syntax: "a#b.DB" becomes
    // "a%23b.DB", so the part after # is not cut off and ?mode= stays the only query.
    db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) +
                       (reading ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    // QSQLITE_OPEN_URI makes SQLite parse the name as a URI; without it the mode parameter would
    // be taken as part of a file name.
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (reading)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    const QString opening = QStringLiteral("Cannot open the table file %1").arg(m_path);
    if (!db.open())
        fail(opening, db.lastError());
    const QVariant handle = db.driver()->handle();
    // The variant holds a pointer of the driver's own type, so its type name is compared before
    // the cast. The handle is borrowed: Qt closes it, and it must not be closed here.
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle)
        throw EDBEngineError(opening + QStringLiteral(": the SQLite driver gives no handle"));
    m_driver = db.driver();
    // A setting of the connection, not of the file, so it has to be made again at each connect().
    if (sqlite3_exec(m_handle, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(opening, sqlite3_errcode(m_handle));
    sqlitereader::registerFunctions(m_handle);
}

void SqliteTable::disconnect()
{
    if (m_dataVersion) {
        sqlite3_finalize(m_dataVersion);
        m_dataVersion = nullptr;
    }
    // Both pointers belong to the connection about to be closed. With m_handle null, fail() takes
    // its text from the bare code instead of asking a closed connection.
    m_handle = nullptr;
    m_driver = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SqliteTable::startCheck()
{
    // Makes repeated calls harmless: readSchema() may already have started the check for a file
    // without a key column when open() calls this at its end.
    if (m_verdictTaken || m_check)
        return;
    // The context object belongs to the thread that runs startCheck(), so the queued call below is
    // delivered there. Deleting the context drops calls still waiting, so none reaches a table
    // that is gone.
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
    // Blocks the calling thread for up to 30 seconds. On a timeout nothing has been changed, so a
    // later begin() simply waits again.
    const std::optional<QString> verdict = m_check->wait(std::chrono::seconds(30));
    if (!verdict)
        throw EDBEngineError(QStringLiteral("Cannot write to the table file %1 yet: its check for damage "
                                            "has not finished; try again in a moment")
                                 .arg(m_path));
    takeVerdict(*verdict);
}

void SqliteTable::takeVerdict(const QString &damage)
{
    // The verdict can arrive twice, from awaitCheck() and from the call queued by the background
    // check. The first one counts, and m_checkFound is told once at most.
    if (m_verdictTaken)
        return;
    m_verdictTaken = true;
    if (!damage.isEmpty()) {
        // What can still be read stays readable; this connection no longer writes at all.
        m_readOnly = true;
        m_damage = damage;
        m_readOnlyReason =
            QStringLiteral("the table file %1 is damaged (%2), so it is opened for reading only; restore it "
                           "from a backup (tivelmar-db backups lists them)")
                .arg(m_path, damage);
        sqlite3_exec(m_handle, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    }
    // Called for a sound file too, with an empty text.
    if (m_checkFound)
        m_checkFound(damage);
}

void SqliteTable::exec(const QString &sql, const QString &doing)
{
    QSqlQuery query(database());
    if (!query.exec(sql))
        fail(doing, query.lastError());
}

// Runs one statement without parameters and calls row once for each result row, with the statement
// standing on that row. The callback may read its columns but must not step or finalize it.
void SqliteTable::forEachRow(const QString &sql, const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *statement = nullptr;
    // The length is given in bytes, not characters: 10 characters of UTF-16 are passed as 20.
    if (sqlite3_prepare16_v2(m_handle, sql.utf16(), int(sql.size() * sizeof(char16_t)), &statement,
                             nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot open the table file %1").arg(m_path), sqlite3_errcode(m_handle));
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Cannot open the table file %1").arg(m_path), rc);
}

namespace {
QString text(sqlite3_stmt *statement, int column)
{
    // The byte count is halved into a count of UTF-16 units: "Alunos" has 12 bytes and so 6 units.
    // A NULL column gives no pointer and 0 bytes, which becomes an empty string.
    return QString(static_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                   sqlite3_column_bytes16(statement, column) / int(sizeof(char16_t)));
}
} // namespace

void SqliteTable::readSchema()
{
    // One read transaction for all the reads: one lock of the file instead of one per statement.
    if (sqlite3_exec(m_handle, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot open the table file %1").arg(m_path), sqlite3_errcode(m_handle));
    try {
        readSchemaInTransaction();
    } catch (...) {
        // Without this the connection would stay inside the transaction, keeping its read lock and
        // refusing the next BEGIN.
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr);
    // An empty key column is the signal from readSchemaInTransaction() that the file may be
    // written but has no key column yet. If the check finds damage, m_readOnly is set meanwhile
    // and the second read settles on the row id instead. A check that does not finish in time
    // makes the whole opening fail through awaitCheck().
    if (m_keyColumn.isEmpty()) {
        // A file of the earlier layout that may be written: it gets its key once it is known to be
        // sound (a damaged one is read by its row ids), then is read again.
        startCheck();
        awaitCheck();
        if (!m_readOnly) {
            QSqlDatabase db = database();
            recordkey::ensureKeyColumn(db, m_tableName, m_path);
        }
        m_indexes.clear();
        readSchema();
    }
}

void SqliteTable::readSchemaInTransaction()
{
    QStringList tables;
    QStringList others; // views and triggers
    QStringList indexNames;
    // The escaped underscore is matched literally, so only SQLite's own names, such as
    // sqlite_sequence or its automatic indexes, are left out. Unescaped, it would stand for any
    // character and also hide a table called "sqliteXnotes". Leaving out sqlite_sequence matters
    // for the count below, since a file with an AUTOINCREMENT key has that table as well.
    forEachRow(
        QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "ORDER BY rowid"),
        [&](sqlite3_stmt *row) {
            const QString type = text(row, 0);
            if (type == u"table")
                tables.append(text(row, 1));
            else if (type == u"view" || type == u"trigger")
                others.append(type + u' ' + text(row, 1));
            else if (type == u"index")
                indexNames.append(text(row, 1));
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
    m_tableName = tables.first();
    m_quotedTable = quoted(m_tableName);

    bool hasKey = false;
    const auto readColumns = [&] {
        m_columns.clear();
        // cid, name, type, notnull, dflt_value, pk
        forEachRow(QStringLiteral("PRAGMA table_info(") + m_quotedTable + u')', [&](sqlite3_stmt *row) {
            const QString name = text(row, 1);
            // Field 5 is the column's place in the primary key, counted from 1, and 0 outside it.
            // A column of this name that is not first in the primary key is treated as ordinary.
            // The real key is kept out of m_columns, so cursors do not see it.
            if (name == QLatin1String(recordkey::columnName) && sqlite3_column_int(row, 5) == 1)
                hasKey = true;
            else
                m_columns.append(filecolumns::fromDeclaration(name, text(row, 2)));
        });
    };
    readColumns();
    // Three results: the quoted key column when there is one, "rowid" for a file that is not to be
    // changed, or empty for a file that must first be given a key. The text goes into SQL as it
    // stands, so callers do not quote it again.
    m_keyColumn = hasKey ? quoted(QString::fromLatin1(recordkey::columnName))
                         : (m_readOnly || m_inspectOnly ? QStringLiteral("rowid") : QString());
    if (m_keyColumn.isEmpty())
        return;

    for (const QString &indexName : std::as_const(indexNames)) {
        QStringList columns;
        // seqno, cid, name
        forEachRow(QStringLiteral("PRAGMA index_info(") + quoted(indexName) + u')', [&](sqlite3_stmt *row) {
            columns.append(text(row, 2)); // empty for an expression
        });
        m_indexes.append({indexName, columns});
    }
}

// An exact match wins over one that ignores case. SQLite folds only ASCII letters in names, so "É"
// and "é" can be two columns of one table, and each must be found by its own spelling. The pointer
// leads into m_columns and is good until the schema is read again; null means there is no such
// column.
const FileColumn *SqliteTable::column(const QString &name) const
{
    for (const FileColumn &c : m_columns)
        if (c.name == name)
            return &c;
    for (const FileColumn &c : m_columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// No value means that there is no such index. An index on an expression is found, with an empty
// string in the place of that expression.
std::optional<QStringList> SqliteTable::indexColumns(const QString &indexName) const
{
    for (const auto &[name, columns] : m_indexes)
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            return columns;
    return std::nullopt;
}

// Uses the driver of the open connection, so it can be called only between connect() and
// disconnect().
QString SqliteTable::quoted(const QString &identifier) const
{
    return m_driver->escapeIdentifier(identifier, QSqlDriver::FieldName);
}

QSqlDatabase SqliteTable::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

std::unique_ptr<storage::RowReader> SqliteTable::reader(const storage::ReadSpec &spec)
{
    return std::make_unique<SqliteReader>(*this, spec);
}

// Walks the whole table in key order and hands each row to the visitor without building QVariants.
// The values vector is reused from row to row, and text and blobs are views into SQLite's memory
// that last until the next step, so a visitor must copy what it wants to keep.
void SqliteTable::scan(const QStringList &columns, const storage::StoredRowVisitor &visit)
{
    QStringList select{m_keyColumn};
    for (const QString &column : columns)
        select.append(quoted(column));
    // All three parts go in through a single arg() call, which does not look for placeholders in
    // the text it inserts. With chained calls, a column named "%2" would be replaced by the
    // table's name.
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(select.join(QStringLiteral(", ")), m_quotedTable, m_keyColumn)
                               .toUtf8();
    const QString reading = QStringLiteral("Cannot read the table file %1").arg(m_path);
    sqlite3_stmt *raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &raw, nullptr);
        rc != SQLITE_OK)
        fail(reading, rc);
    // Finalized however the scan ends, also when the visitor throws: the read transaction ends with it.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    std::vector<storage::StoredValue> values(columns.size());
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < int(values.size()); ++i) {
            storage::StoredValue &value = values[i];
            // Column 0 of the statement is the key, so everything else is shifted by one: for the
            // columns Nome and Nota, Nota is values[1] and is read from column 2.
            const int column = i + 1;
            // Only the member that belongs to the stored type is filled in; the others may still
            // hold something from an earlier row, so a visitor has to go by type. SQLite types
            // each value and not the column, so the type can change from row to row.
            switch (sqlite3_column_type(raw, column)) {
            case SQLITE_INTEGER:
                value.type = storage::StoredValue::Type::Integer;
                value.integer = sqlite3_column_int64(raw, column);
                break;
            case SQLITE_FLOAT:
                value.type = storage::StoredValue::Type::Real;
                value.real = sqlite3_column_double(raw, column);
                break;
            case SQLITE_TEXT:
                value.type = storage::StoredValue::Type::Text;
                value.bytes = QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(raw, column)),
                                             sqlite3_column_bytes(raw, column));
                break;
            case SQLITE_BLOB:
                value.type = storage::StoredValue::Type::Blob;
                value.bytes = QByteArrayView(static_cast<const char *>(sqlite3_column_blob(raw, column)),
                                             sqlite3_column_bytes(raw, column));
                break;
            default:
                // NULL ends here, and the value is reset so that nothing of the previous row shows
                // through.
                value = {};
                break;
            }
        }
        visit(sqlite3_column_int64(raw, 0), values);
    }
    if (rc != SQLITE_DONE)
        fail(reading, rc);
}

std::unique_ptr<storage::RowReader> SqliteTable::snapshotReader(const storage::ReadSpec &spec)
{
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
    // Prepared once and kept for the life of the connection, since SQLite compares data_version
    // only between calls on one connection; the number means nothing on another.
    if (!m_dataVersion && sqlite3_prepare_v3(m_handle, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                                             &m_dataVersion, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot read the table file %1").arg(m_path), sqlite3_errcode(m_handle));
    const int rc = sqlite3_step(m_dataVersion);
    const qint64 version = rc == SQLITE_ROW ? sqlite3_column_int64(m_dataVersion, 0) : 0;
    // Ends the read at once. A statement left on its row would stay active and keep its read
    // transaction open. The value was copied out before, because the reset makes the column
    // unavailable.
    sqlite3_reset(m_dataVersion);
    if (rc != SQLITE_ROW)
        fail(QStringLiteral("Cannot read the table file %1").arg(m_path), rc);
    m_versionThisTurn = version;
    if (!m_turnContext)
        m_turnContext = std::make_unique<QObject>();
    // The cached version is dropped when this thread next processes its events; until then,
    // commits by other programs are not noticed.
    QMetaObject::invokeMethod(
        m_turnContext.get(), [this] { m_versionThisTurn.reset(); }, Qt::QueuedConnection);
    // The program's own commits fill the upper half and data_version the lower: 2 commits and
    // version 5 give 0x200000005. The early return above uses the current m_localChanges, so a
    // commit made here changes the token within the same turn.
    return (m_localChanges << 32) ^ quint64(version);
}

std::unique_ptr<storage::Transaction> SqliteTable::begin()
{
    // Must come before the test below, because taking the verdict may set m_readOnly.
    awaitCheck();
    if (m_readOnly || m_inspectOnly)
        throw EDBEngineError(
            QStringLiteral("Cannot write to the table file %1: %2")
                .arg(m_path, m_inspectOnly                ? QStringLiteral("it is opened to be checked only")
                             : m_readOnlyReason.isEmpty() ? QStringLiteral("it may only be read")
                                                          : m_readOnlyReason));
    // IMMEDIATE takes the write lock now, waiting up to the busy timeout. A plain BEGIN would take
    // it at the first write, so a lock held by another program would show up halfway through the
    // changes. If this throws, m_inTransaction stays false and there is nothing to roll back.
    exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot write to the table file %1").arg(m_path));
    m_inTransaction = true;
    return std::make_unique<SqliteTransaction>(*this);
}

void SqliteTable::commitTransaction()
{
    exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot write to the table file %1").arg(m_path));
    // Reached only when COMMIT succeeded. After a failure the flag is still set, which lets
    // rollbackTransaction() do its work, and the change is not counted.
    m_inTransaction = false;
    ++m_localChanges;
}

void SqliteTable::rollbackTransaction() noexcept
{
    if (!m_inTransaction)
        return;
    // Cleared first, so a second call does nothing. The result of ROLLBACK is ignored: this runs
    // from a destructor and may not throw, and after some errors, such as a full disk, SQLite may
    // have rolled back already.
    m_inTransaction = false;
    QSqlQuery query(database());
    query.exec(QStringLiteral("ROLLBACK"));
}

qint64 SqliteTable::insert(const QStringList &columns, const QVariantList &values)
{
    const QString saving = QStringLiteral("Cannot save the record in the table file %1").arg(m_path);
    QSqlQuery query(database());
    QStringList quotedColumns;
    for (const QString &name : columns)
        quotedColumns.append(quoted(name));
    // SQLite does not accept empty column and value lists, hence DEFAULT VALUES for a record
    // without values. Two columns give INSERT INTO "Alunos" ("Nome", "Nota") VALUES (?, ?), so
    // values must match columns in number and order.
    const QString sql =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_quotedTable)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_quotedTable, quotedColumns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    if (!query.prepare(sql))
        fail(saving, query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(saving, query.lastError());
    // SQLite reports the row id of the inserted row, and the record's key is that row id.
    return query.lastInsertId().toLongLong();
}

// Writes only if the record still holds the values the caller read. If Nota is expected to be 7
// and another program has stored 8, the WHERE matches no row, nothing is written and the result is
// Changed. IS is used rather than = because NULL = NULL is not true in SQL, and a record with a
// blank field could then never be saved.
storage::WriteOutcome SqliteTable::update(qint64 key, const QStringList &columns, const QVariantList &values,
                                          const QStringList &expectedColumns,
                                          const QVariantList &expectedValues)
{
    const QString saving = QStringLiteral("Cannot save the record in the table file %1").arg(m_path);
    QSqlQuery query(database());
    QStringList matching{m_keyColumn + QStringLiteral(" = ?")};
    // A value read as bytes (a blob, or text that is not UTF-8) is compared as bytes: text and
    // blob never compare equal in SQLite.
    for (qsizetype i = 0; i < expectedColumns.size(); ++i)
        matching.append(expectedValues.value(i).typeId() == QMetaType::QByteArray
                            ? QStringLiteral("CAST(%1 AS BLOB) IS ?").arg(quoted(expectedColumns.at(i)))
                            : quoted(expectedColumns.at(i)) + QStringLiteral(" IS ?"));
    const QString where = matching.join(QStringLiteral(" AND "));
    QString sql;
    // With nothing to assign, the same condition is only tested, so the caller still learns
    // whether the record has changed or gone.
    if (columns.isEmpty()) {
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(m_quotedTable, where);
    } else {
        QStringList assignments;
        for (const QString &name : columns)
            assignments.append(quoted(name) + QStringLiteral(" = ?"));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_quotedTable, assignments.join(QStringLiteral(", ")), where);
    }
    if (!query.prepare(sql))
        fail(saving, query.lastError());
    if (!columns.isEmpty())
        for (const QVariant &value : values)
            query.addBindValue(value);
    // Values are bound by position, so the order must follow the text: first the assignments, then
    // the key, then the expected values.
    query.addBindValue(key);
    for (const QVariant &value : expectedValues)
        query.addBindValue(value);
    if (!query.exec())
        fail(saving, query.lastError());
    // SQLite counts the rows that the WHERE matched, even where the new values equal the old ones,
    // so saving an unchanged record is still Done.
    const bool done = columns.isEmpty() ? query.next() : query.numRowsAffected() > 0;
    query.finish();
    if (done)
        return storage::WriteOutcome::Done;
    // No row matched, for one of two reasons; looking for the key alone tells a changed record
    // from a deleted one.
    QSqlQuery exists(database());
    exists.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(m_quotedTable, m_keyColumn));
    exists.addBindValue(key);
    if (!exists.exec())
        fail(saving, exists.lastError());
    return exists.next() ? storage::WriteOutcome::Changed : storage::WriteOutcome::Deleted;
}

// Takes no expected values, so the record goes whatever it holds now, and the result is either
// Done or Deleted.
storage::WriteOutcome SqliteTable::remove(qint64 key)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_quotedTable, m_keyColumn));
    query.addBindValue(key);
    if (!query.exec())
        fail(QStringLiteral("Cannot delete the record from the table file %1").arg(m_path),
             query.lastError());
    return query.numRowsAffected() > 0 ? storage::WriteOutcome::Done : storage::WriteOutcome::Deleted;
}

qint64 SqliteTable::highestKeyGiven()
{
    // AUTOINCREMENT keeps the highest key ever given in sqlite_sequence; a file read by row id
    // has only its highest row now.
    QSqlQuery query(database());
    const bool keyed = m_keyColumn != u"rowid";
    // If keys 1 to 9 were given and record 9 was deleted, the sequence says 9 and the highest row
    // 8, so the answer is 9. Each coalesce is needed because max() of two arguments is NULL as
    // soon as one is; an empty table gives 0. The row id form leaves out sqlite_sequence, which
    // exists only where an AUTOINCREMENT table has been created.
    query.prepare(
        keyed ? QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), "
                               "coalesce((SELECT max(rowid) FROM %1), 0))")
                    .arg(m_quotedTable)
              : QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(m_quotedTable));
    if (keyed)
        query.addBindValue(m_tableName);
    if (!query.exec() || !query.next())
        fail(QStringLiteral("Cannot read the table file %1").arg(m_path), query.lastError());
    return query.value(0).toLongLong();
}

std::unique_ptr<storage::RecordLocks> SqliteTable::recordLocks()
{
    return std::make_unique<RecordLockFile>(m_path);
}

QString SqliteTable::describe(const QSqlError &error) const
{
    const QString native = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return describe(sqliteCode(error), native);
}

QString SqliteTable::describe(int code, const QString &native) const
{
    // Masked again because callers also pass raw result codes, which may be extended ones.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("the file is locked by another program; try again (%1)").arg(native);
    case SQLITE_READONLY:
        // After a damage verdict, query_only makes SQLite refuse writes with this code, so the
        // message then tells of the damage and the backup rather than of a file that may only be
        // read.
        if (!m_readOnlyReason.isEmpty())
            return QStringLiteral("%1 (%2)").arg(m_readOnlyReason, native);
        return QStringLiteral("the file may only be read (%1)").arg(native);
    case SQLITE_FULL:
        return QStringLiteral("the disk is full (%1)").arg(native);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("the file is damaged (%1)").arg(native);
    case SQLITE_IOERR:
        return QStringLiteral("the file cannot be read or written (%1)").arg(native);
    case SQLITE_CANTOPEN:
        return QStringLiteral("the file cannot be opened (%1)").arg(native);
    default:
        break;
    }
    return native;
}

void SqliteTable::fail(const QString &doing, const QSqlError &error) const
{
    throw EDBEngineError(doing + QStringLiteral(": ") + describe(error));
}

void SqliteTable::fail(const QString &doing, int code) const
{
    // sqlite3_errmsg() tells of the latest call on the connection, so fail() has to come before
    // any further use of the handle that could replace the message. Finalizing the failed
    // statement first, as forEachRow() does, keeps it.
    throw EDBEngineError(
        doing + QStringLiteral(": ") +
        describe(code, QString::fromUtf8(m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(code))));
}

} // namespace tivelmar
