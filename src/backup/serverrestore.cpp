#include "backup/serverrestore.h"

#include "backup/backuperror.h"
#include "backup/backupstore.h"
#include "backup/pgsnapshotsource.h"
#include "backup/restoredrows.h"
#include "engines/postgres/copytext.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgkeptrecords.h"
#include "engines/postgres/pgschema.h"
#include "engines/postgres/pgtable.h"
#include "engines/sqlite/keptrecords.h"
#include "engines/sqlite/sqliteconnection.h"
#include "storage/filecolumn.h"
#include "storage/recordlocks.h"
#include "storage/tableschemas.h"

#include <QDir>
#include <memory>
#include <vector>

namespace tivelmar::backuprestore {

namespace {

// Rows handed to the server at a time: few calls, memory that stays small.
constexpr int rowsPerStatement = 2000;

// Each table's maintenance lock for the whole restore: no desk edits or inserts meanwhile.
class ServerTableLocks {
public:
    explicit ServerTableLocks(const ServerConnection &server)
        : m_engine(PgEngine::connect(server))
    {}
    ~ServerTableLocks()
    {
        for (const auto &lock : m_locks)
            lock->unlockTable();
    }
    void lockAll()
    {
        for (const TableSpec &spec : tableschemas::all()) {
            std::unique_ptr<storage::RecordLocks> lock =
                m_engine->openTable(QString(), spec.fileName)->recordLocks();
            if (!lock->tryLockTable())
                throw EBackupError(
                    QStringLiteral("Restore refused: a record of %1 is being edited or inserted "
                                   "at a desk. Save or cancel it there and try again; nothing "
                                   "was changed")
                        .arg(spec.fileName));
            m_locks.push_back(std::move(lock));
        }
    }

private:
    std::shared_ptr<PgEngine> m_engine;
    std::vector<std::unique_ptr<storage::RecordLocks>> m_locks;
};

// The highest key the backup's file ever gave (its key counter, or its highest row).
qint64 highestKeyInFile(SqliteConnection &file, const TableSpec &spec)
{
    return qMax(
        file.keyCounter(spec.tableName).value_or(0),
        file.number(
            QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(quoteIdentifier(spec.tableName))));
}

// Replaces the server table's rows by the backup file's, inside the restore's one transaction:
// the secondary indexes go first and are made again once every row is in, the rows stream in (COPY).
void replaceTable(PgConnection &server, const TableSpec &spec, const QString &backupFile)
{
    SqliteConnection file(backupFile, SqliteConnection::Mode::ReadOnly);
    const QString table = quoteIdentifier(spec.tableName);
    const QString doing =
        QStringLiteral("Cannot put the records of %1 back on the server").arg(spec.tableName);
    // What a backup read back of the file when it was made, read again the same way.
    RestoredRows rows(file, spec);
    const QStringList &columns = rows.columnNames();

    {
        const qint64 serverHighest = PgSnapshotSource::highestKeyGiven(server, spec.tableName);
        QStringList indexes;
        PgResult found = server.execOnce(
            QStringLiteral("SELECT ic.relname, pg_get_indexdef(i.indexrelid) FROM pg_index i "
                           "JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = ?::regclass "
                           "AND NOT i.indisprimary AND NOT i.indisunique"),
            {table}, doing);
        QStringList dropped;
        while (found.next()) {
            dropped.append(quoteIdentifier(found.value(0).toString()));
            indexes.append(found.value(1).toString()); // the server's own definition
        }
        if (!dropped.isEmpty())
            server.execOnce(QStringLiteral("DROP INDEX %1").arg(dropped.join(QStringLiteral(", "))), {},
                            doing);
        server.execOnce(QStringLiteral("TRUNCATE %1").arg(table), {}, doing);
        server.copyIn(
            QStringLiteral("COPY %1 (%2, %3) FROM STDIN")
                .arg(table, quoteIdentifier(PgTable::keyColumn()), columns.join(QStringLiteral(", "))),
            doing, [&](QByteArray &buffer) {
                for (int n = 0; n < rowsPerStatement; ++n) {
                    if (!rows.next())
                        return false;
                    copytext::appendValue(buffer, rows.key());
                    for (const QVariant &value : rows.values()) {
                        buffer += '\t';
                        copytext::appendValue(buffer, value);
                    }
                    buffer += '\n';
                }
                return true;
            });
        for (const QString &index : std::as_const(indexes))
            server.execOnce(index, {}, doing);

        // New records get keys above every key the backup or the server has ever given.
        const qint64 highest = qMax(serverHighest, highestKeyInFile(file, spec));
        const QString sequence = PgSnapshotSource::keySequence(server, spec.tableName);
        if (!sequence.isEmpty() && highest > 0)
            server.execOnce(QStringLiteral("SELECT setval(?::regclass, ?, true)"), {sequence, highest},
                            doing);
        // The deleted records the backup kept are kept again, in the same transaction.
        QStringList names;
        for (const ColumnSpec &column : spec.columns)
            names.append(column.name);
        pgkeptrecords::replace(server, spec.tableName, spec.columns, keptrecords::read(file, names, true));
        server.execOnce(QStringLiteral("SELECT pg_notify('tivelmar_changes', ?)"), {spec.tableName}, doing);
    }
}

} // namespace

RestoreResult restoreOnServer(const ServerConnection &connection, BackupStore &store,
                              const BackupEntry &entry)
{
    RestoreResult result;
    result.restored = entry;
    PgConnection server(connection, QStringLiteral("tivelmar-db restore"));
    server.open();
    server.allowBulkWork();
    const pgschema::InitResult made = pgschema::createTables(server);
    pgschema::upgradeLayout(server);

    ServerTableLocks locks(connection);
    locks.lockAll();

    if (!made.kept.isEmpty()) {
        PgSnapshotSource current(connection);
        try {
            result.keptAs = store.make(current, BackupKind::BeforeRestore);
        } catch (const Exception &error) {
            throw EBackupError(
                QStringLiteral("The tables on the server could not be kept as a backup, so nothing "
                               "was restored: %1")
                    .arg(error.message()));
        }
    }

    // Every table in one transaction: a restore cut short at any moment leaves all of them as they
    // were, and the desks see all of them change at once.
    QString replacing;
    try {
        server.exec(QStringLiteral("BEGIN"), {}, QStringLiteral("Cannot put the records back on the server"));
        for (const TableSpec &spec : tableschemas::all()) {
            if (!entry.table(spec.fileName))
                continue; // a table added after the backup was taken stays as it is
            replacing = spec.fileName;
            replaceTable(server, spec, QDir(entry.path).filePath(entry.table(spec.fileName)->fileName));
        }
        replacing.clear();
        server.exec(QStringLiteral("COMMIT"), {},
                    QStringLiteral("Cannot put the records back on the server"));
    } catch (const Exception &error) {
        server.execQuietly(QStringLiteral("ROLLBACK"));
        throw EBackupError(
            QStringLiteral("%1 could not be put back on the server (%2); nothing was changed. The "
                           "tables as they were are kept in the backup %3")
                .arg(replacing.isEmpty() ? QStringLiteral("The tables") : replacing, error.message(),
                     result.keptAs.name));
    }
    // The counts as the copies and the manifest have them: no table is read again to count.
    for (const TableSpec &spec : tableschemas::all()) {
        const BackupTable *kept = result.keptAs.table(spec.fileName);
        const qint64 before = kept ? kept->rows : -1;
        result.counts.append(
            {spec.fileName, before, entry.table(spec.fileName) ? entry.rows(spec.fileName) : before});
    }
    return result;
}

} // namespace tivelmar::backuprestore
