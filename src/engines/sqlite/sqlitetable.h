#pragma once

#include "storage/enginetable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tivelmar {

class BackgroundCheck;
class SqliteConnection;
class SqliteStatement;

/// How a table file opened to be written learns whether it is sound (see SqliteTable::open).
struct FileCheckPlan {
    /// What an earlier check of the file in this program found ("" for sound); none: check it.
    std::optional<QString> known;
    /// Told once, on the thread that opened the table, what its check found.
    std::function<void(const QString &damage)> found;
    /// Test hook: the check starts only when a write asks for its verdict.
    bool holdUntilAsked = false;
};

/// One open SQLite table file: a database holding exactly one table (no views, no triggers), on
/// its own connection. Shared by every cursor of this program on the file; the connection closes
/// with the object. Writable files carry a record key column (see recordkey.h), given to files of
/// the earlier layout when they are first opened for writing. Errors are EDBEngineError without a
/// cursor name.
class SqliteTable : public storage::EngineTable {
public:
    /// Checks the file, then opens it (read-only when its permission bits or its folder's forbid
    /// writing) and reads its schema. An empty, foreign or damaged file is refused before SQLite
    /// writes anything to it. busyTimeoutMs: how long to wait for another program's lock.
    /// inspectOnly opens the file only to be looked at: on a connection that never writes, a file
    /// of the earlier layout read by its row ids (it gets its record key at the first open for
    /// writing), isReadOnly() as the program would find it; every write then fails.
    /// Otherwise the file is checked (see BackgroundCheck) unless the plan knows its verdict. The
    /// check runs while the table is read; the first write waits for its verdict (awaitCheck),
    /// which may also arrive between two turns of the event loop. A damaged file becomes
    /// read-only (damage() says what was found) and nothing is written into it. A file of the
    /// earlier layout waits for its verdict here, before it is given its record key.
    static std::unique_ptr<SqliteTable> open(const QString &path, int busyTimeoutMs, bool inspectOnly = false,
                                             FileCheckPlan plan = {});

    ~SqliteTable() override;
    SqliteTable(const SqliteTable &) = delete;
    SqliteTable &operator=(const SqliteTable &) = delete;

    QString location() const override { return m_path; }
    QString described() const override { return QStringLiteral("the table file ") + m_path; }
    bool isReadOnly() const override { return m_readOnly; }
    QString readOnlyReason() const override { return m_readOnlyReason; }
    QString damage() const override { return m_damage; }
    /// Waits (at most half a minute) for the check's verdict if it is not in yet; throws
    /// EDBEngineError when it does not come in time.
    void awaitCheck() override;
    std::unique_ptr<storage::RowReader> reader(const storage::ReadSpec &spec) override;
    /// One statement stepped from start to end: one read transaction, values seen in place.
    void scan(const QStringList &columns, const storage::StoredRowVisitor &visit) override;
    std::unique_ptr<storage::RowReader> snapshotReader(const storage::ReadSpec &spec) override;
    quint64 changeToken() override;
    std::unique_ptr<storage::Transaction> begin() override;
    qint64 insert(const QStringList &columns, const QVariantList &values) override;
    storage::WriteOutcome update(qint64 key, const QStringList &columns, const QVariantList &values,
                                 const QStringList &expectedColumns,
                                 const QVariantList &expectedValues) override;
    /// Attaches other's file to this connection for the rest of the transaction (a super-journal
    /// then commits both files as one); refused when either file is in WAL mode.
    storage::WriteOutcome updateAlongside(const std::shared_ptr<storage::Table> &other, qint64 key,
                                          const QStringList &columns, const QVariantList &values,
                                          const QStringList &expectedColumns,
                                          const QVariantList &expectedValues) override;
    storage::WriteOutcome remove(qint64 key) override;
    std::unique_ptr<storage::RecordLocks> recordLocks() override;
    qint64 highestKeyGiven() override;

    /// The SQL name of the record key: the key column, or "rowid" in a read-only file of the
    /// earlier layout (never written, so its row ids cannot be reused under it).
    QString keyColumn() const { return m_keyColumn; }
    /// Whether the file has its record key column (false for the earlier layout).
    bool hasKeyColumn() const { return m_keyColumn != u"rowid"; }
    /// The table's own connection, for the readers' prepared statements.
    SqliteConnection &connection() const { return *m_connection; }

    void commitTransaction();
    void rollbackTransaction() noexcept;

    /// Throws EDBEngineError "<doing>: <a plain-words description of the SQLite failure>".
    [[noreturn]] void fail(const QString &doing, int sqliteCode) const;

protected:
    QString quotedKey() const override { return m_keyColumn; }
    /// IS, for blank matches blank; a value read as bytes (a blob, or text that is not UTF-8)
    /// is compared as bytes: text and blob never compare equal in SQLite.
    QString matchesRead(const QString &quotedColumn, const QVariant &read) const override;
    QList<keptrecords::KeptRow> keptRows(const QStringList &columns) override;
    keptrecords::PutBack putBack(qint64 key) override;

private:
    SqliteTable(const QString &path, bool readOnly);
    void connect(int busyTimeoutMs);
    /// Starts the check of the file, unless its verdict is known or it runs already.
    void startCheck();
    /// Takes the check's verdict (once): a damaged file becomes read-only.
    void takeVerdict(const QString &damage);
    void readSchema();
    void readSchemaInTransaction();
    void setReadOnlyReason(const QString &reason);
    void requireWritable() const;
    // update() on db, where this file is the schema given (quoted; empty for db's main file).
    storage::WriteOutcome updateThrough(SqliteConnection &db, const QString &schema, qint64 key,
                                        const QStringList &columns, const QVariantList &values,
                                        const QStringList &expectedColumns,
                                        const QVariantList &expectedValues);
    // The quoted schema under which file is attached for this transaction.
    QString attachAlongside(const std::shared_ptr<SqliteTable> &file);
    void detachAlongside() noexcept;
    // Runs one of the schema reads, row by row.
    void forEachRow(const QString &sql, const std::function<void(const SqliteStatement &)> &row);

    QString m_path;
    bool m_readOnly = false;
    bool m_inspectOnly = false;
    int m_busyTimeoutMs = 0;
    QString m_readOnlyReason;
    QString m_damage;
    QString m_keyColumn;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<SqliteStatement> m_dataVersion; // after the connection: it goes first
    quint64 m_localChanges = 0;
    bool m_inTransaction = false;
    struct Alongside {
        std::shared_ptr<SqliteTable> table;
        QString schema;
    };
    std::vector<Alongside> m_alongside; // the files the open transaction writes too
    int m_attachments = 0;
    std::optional<qint64> m_versionThisTurn;
    std::unique_ptr<QObject> m_turnContext; // drops a pending reset if this object goes first
    bool m_verdictTaken = false;
    bool m_holdCheck = false;
    std::function<void(const QString &)> m_checkFound;
    std::unique_ptr<QObject> m_checkContext;  // where the check's verdict is taken
    std::unique_ptr<BackgroundCheck> m_check; // after its context: it goes first
};

} // namespace tivelmar
