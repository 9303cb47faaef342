#include "backup/serverrestore.h"

#include "backup/backuperror.h"
#include "backup/backupstore.h"
#include "backup/pgsnapshotsource.h"
#include "engines/postgres/copytext.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgengine.h"
#include "engines/postgres/pgkeptrecords.h"
#include "engines/postgres/pgschema.h"
#include "engines/postgres/pgtable.h"
#include "engines/sqlite/keptrecords.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/filecolumn.h"
#include "storage/recordlocks.h"
#include "storage/tableschemas.h"

#include <QDate>
#include <QDir>
#include <memory>
#include <vector>

namespace tivelmar::backuprestore {

namespace {

// Rows handed to the server at a time: few calls, memory that stays small.
constexpr int rowsPerStatement = 2000;

// A value of the backup's file as the server's column takes it.
QVariant forServer(const QVariant &stored, const ColumnSpec &column, qint64 key, const QString &fileName)
{
    if (stored.isNull())
        return {};
    const auto refuse = [&](const QString &why) -> QVariant {
        throw EBackupError(
            QStringLiteral("The record %1 of %2 in the backup holds in %3 the value '%4', which %5")
                .arg(key)
                .arg(fileName, column.name, stored.toString(), why));
    };
    switch (column.kind) {
    case FieldKind::Number: {
        // A text or binary value must read as a number; binary data is read as its text.
        bool ok = true;
        const bool stringy =
            stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray;
        const double number = stringy ? stored.toString().toDouble(&ok) : stored.toDouble();
        return ok ? QVariant(number) : refuse(QStringLiteral("is not a number"));
    }
    case FieldKind::Date: {
        // The server's own days without end, which another tool may have written: kept as they are.
        if (const QString text = stored.toString(); text == u"infinity" || text == u"-infinity")
            return text;
        const QDate date = QDate::fromString(stored.toString().left(10), Qt::ISODate);
        return date.isValid() ? QVariant(date.toString(Qt::ISODate))
                              : refuse(QStringLiteral("is not a date"));
    }
    case FieldKind::Text:
        return stored.toString();
    }
    return {};
}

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
    // A backup of an earlier layout lacks the fields added since: they stay blank.
    QStringList columns;
    for (const ColumnSpec &column : spec.columns)
        if (!column.addedLater ||
            file.number(QStringLiteral("SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2"),
                        {spec.tableName, column.name}) > 0)
            columns.append(quoteIdentifier(column.name));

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
        // The key is the row id of a table file (tivelmar_key, or the row id of an older layout).
        SqliteStatement read(file, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                       .arg(columns.join(QStringLiteral(", ")), table));
        server.copyIn(
            QStringLiteral("COPY %1 (%2, %3) FROM STDIN")
                .arg(table, quoteIdentifier(PgTable::keyColumn()), columns.join(QStringLiteral(", "))),
            doing, [&](QByteArray &buffer) {
                for (int rows = 0; rows < rowsPerStatement; ++rows) {
                    if (!read.step())
                        return false;
                    const qint64 key = read.number(0);
                    copytext::appendValue(buffer, key);
                    for (qsizetype i = 0; i < columns.size(); ++i) { // added fields come last
                        buffer += '\t';
                        copytext::appendValue(buffer, forServer(read.value(int(i) + 1), spec.columns.at(i),
                                                                key, spec.fileName));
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
