#pragma once

#include "storage/deletedrecord.h"
#include "storage/filecolumn.h"
#include "storage/rowreader.h"
#include "storage/storagerow.h"
#include "storage/storedvalue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tivelmar::storage {

class RowReader;
class RecordLocks;

/// A write transaction on a table. Rolled back when destroyed without commit(); a rollback
/// never throws. Only one is open per table at a time.
class Transaction {
public:
    virtual ~Transaction() = default;
    /// Makes the writes durable: on disk (or on the server) when it returns. Throws
    /// EDBEngineError; the transaction is then rolled back.
    virtual void commit() = 0;
};

/// One table of an engine, shared by every cursor of this program on it. The cursor (TTable)
/// reaches its records only through this interface; each engine (SQLite table files, a
/// PostgreSQL server) implements it. Failures throw EDBEngineError without a cursor name (the
/// cursor puts its name in front); texts say what went wrong in plain words.
class Table {
public:
    virtual ~Table() = default;

    /// Where the table lives, for messages ("/path/Alunos.DB", "server/db/table").
    virtual QString location() const = 0;
    /// The table as a message names it ("the table file /path/Alunos.DB", "the table Alunos of
    /// the PostgreSQL database ...").
    virtual QString described() const { return location(); }
    /// The table's own name inside its file or database.
    virtual QString tableName() const = 0;
    virtual bool isReadOnly() const = 0;
    /// Why the table may only be read when that is not its own permission ("the database folder
    /// ... cannot be written"); empty otherwise.
    virtual QString readOnlyReason() const { return {}; }
    /// What the engine's check at opening found wrong with the table's file (it is then opened for
    /// reading only, and readOnlyReason says so); empty when it is sound.
    virtual QString damage() const { return {}; }
    /// Called before a write: an engine that checks a table's file for damage while it is already
    /// being read waits here (bounded) for the verdict, after which the table may be read-only.
    /// Throws EDBEngineError when the verdict does not come in time.
    virtual void awaitCheck() {}

    /// The table's columns as cursors see them, in the table's order (never the record key).
    virtual const QList<FileColumn> &columns() const = 0;
    /// The column of that name, matched without regard to case (an exact match wins).
    virtual const FileColumn *column(const QString &name) const = 0;
    /// The columns of a secondary index, matched by name without regard to case;
    /// std::nullopt when the table has no such index.
    virtual std::optional<QStringList> indexColumns(const QString &indexName) const = 0;
    /// An identifier quoted for this engine's SQL (for Condition texts).
    virtual QString quoted(const QString &identifier) const = 0;

    /// A reader of rows in the ReadSpec's order under its condition. The condition is checked by the
    /// engine; a wrong one throws here or at the first read.
    virtual std::unique_ptr<RowReader> reader(const ReadSpec &spec) = 0;
    /// A reader of one snapshot of the table, taken before this returns: every read, however
    /// late, shows the rows as they were committed then, whatever this program or another writes
    /// meanwhile. It reads on a connection of its own (SQLite: one read transaction that takes a
    /// private copy of the file; PostgreSQL: one REPEATABLE READ transaction), so no writer waits
    /// for it while it is read. What it holds goes when it is destroyed.
    virtual std::unique_ptr<RowReader> snapshotReader(const ReadSpec &spec) = 0;

    /// Visits every record in key order with its stored values of the columns (the table's own
    /// names), one record at a time: memory stays flat whatever the table's size. An exception
    /// the visitor throws ends the scan and propagates. The default pages through reader(); an
    /// engine may stream instead (SQLite: one statement in one read transaction, so the scan sees
    /// one state of the file).
    virtual void scan(const QStringList &columns, const StoredRowVisitor &visit);

    /// A number that changes whenever a change to the table has been committed, by this program
    /// or another, since it was last asked. Cheap: one call per user action, no read of records.
    /// Changes made by this program show at once; an engine may see other programs' changes only
    /// from the next turn of the event loop. (SQLite: the file's data version, asked once per
    /// turn; PostgreSQL: a counter fed by LISTEN/NOTIFY.)
    virtual quint64 changeToken() = 0;

    /// Opens the write transaction; waits a while for other programs' writes, then throws.
    virtual std::unique_ptr<Transaction> begin() = 0;
    /// Whether a transaction open on other is one on this table too (PostgreSQL: one session for
    /// every table), so that a write here joins it instead of beginning its own. SQLite: each file
    /// has its own.
    virtual bool sharesTransactionsWith(const Table &other) const
    {
        (void)other;
        return false;
    }
    /// Inside a transaction: adds a record with these column values (others blank); returns its
    /// new key.
    virtual qint64 insert(const QStringList &columns, const QVariantList &values) = 0;
    /// Inside a transaction: writes these column values into the record with that key, but only
    /// when its expectedColumns still hold expectedValues (raw as read; blank matches blank).
    virtual WriteOutcome update(qint64 key, const QStringList &columns, const QVariantList &values,
                                const QStringList &expectedColumns, const QVariantList &expectedValues) = 0;
    /// Inside a transaction of this table: update() of the record with that key of other (a table
    /// of the same database), written in this transaction, so that its commit is other's too: both
    /// written or neither, also when the program dies midway. The default joins other when the two
    /// share transactions and refuses otherwise. SQLite: other's file is attached to this table's
    /// connection until the transaction ends, and the files commit as one.
    virtual WriteOutcome updateAlongside(const std::shared_ptr<Table> &other, qint64 key,
                                         const QStringList &columns, const QVariantList &values,
                                         const QStringList &expectedColumns = {},
                                         const QVariantList &expectedValues = {});
    /// Inside a transaction: removes the record with that key (Done or Deleted). The engine keeps
    /// the record as it was, in the same transaction, for deletedRecordDays days, and purges the
    /// records kept longer.
    virtual WriteOutcome remove(qint64 key) = 0;
    /// Inside a transaction: waits until no other program's transaction on the table holds topic,
    /// then holds it until this transaction ends, so that what is read after it, and the writes
    /// decided on that, cannot be raced by another desk doing the same. Nothing by default: an
    /// engine whose write transactions already exclude each other (SQLite) needs no more.
    virtual void serializeWrites(const QString &topic) { (void)topic; }
    /// The records deleted from the table in the last deletedRecordDays days, oldest first, with
    /// the values of those columns (the table's own names).
    virtual QList<DeletedRecord> deletedRecords(const QStringList &columns) = 0;
    /// Puts the kept record with that key back as it was, under its own key, in a transaction of
    /// its own, in which alsoInside then runs (what it throws rolls the whole back). Throws
    /// EDBEngineError saying why when a record with that key is in the table already or no
    /// deleted record of that key is kept.
    virtual void undelete(qint64 key, const std::function<void()> &alsoInside = {}) = 0;

    /// The highest key the table has ever given, also to records deleted since (0 for none, or
    /// when the engine cannot tell). A copy to another engine starts its own keys after it, so
    /// that no key is given twice there either.
    virtual qint64 highestKeyGiven() { return 0; }

    /// A fresh lock holder for one cursor (its locks conflict with every other holder's, also of
    /// this program). Throws when locks cannot be taken at all (a lock file that cannot be made).
    virtual std::unique_ptr<RecordLocks> recordLocks() = 0;
};

/// Opens tables by the names a cursor stores (a database name and a table name). The program's
/// engine session holds one; the SQLite engine maps the database name to a folder of table files.
class Engine {
public:
    virtual ~Engine() = default;
    /// Throws EDBEngineError naming the database or table when it is missing or unusable.
    virtual std::shared_ptr<Table> openTable(const QString &databaseName, const QString &tableName) = 0;
    /// Brings a database made by an earlier version to the program's layout (the tables and
    /// fields added since), before its tables are opened; nothing when it is current. Throws
    /// EDBEngineError when the change is refused.
    virtual void upgradeLayout(const QString &databaseName) { (void)databaseName; }
    /// How many table files the engine holds open now (0 for an engine without files).
    virtual int openFileCount() const { return 0; }
};

} // namespace tivelmar::storage
