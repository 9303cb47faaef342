#pragma once

#include "storage/serverconnection.h"
#include "storage/storagetable.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <map>
#include <memory>
#include <optional>

namespace tivelmar {

class PgConnection;
class PgTable;

/// The storage engine on a PostgreSQL server: the program's three tables are tables of one
/// database (the database folder a cursor names plays no part). One session serves every table
/// of the program; when it is lost, the next call connects again. Record locks are the session's
/// advisory locks (the server drops them when the program dies), checked against the other lock
/// holders of this program first, since one session never conflicts with itself.
class PgEngine : public storage::Engine, public std::enable_shared_from_this<PgEngine> {
public:
    /// Connects at once; throws EDBEngineError saying why it cannot. lockTimeoutMs: how long a
    /// write waits for another desk's row lock before it fails.
    /// Made only as a shared object (its tables keep it alive).
    static std::shared_ptr<PgEngine> connect(ServerConnection server, int lockTimeoutMs = 2000);
    PgEngine(ServerConnection server, int lockTimeoutMs);
    ~PgEngine() override;

    /// Tables by name without regard to case; "Alunos.DB" and "Presenca.db" mean the tables
    /// Alunos and Presenca. Throws EDBEngineError when the server has no such table.
    std::shared_ptr<storage::Table> openTable(const QString &databaseName, const QString &tableName) override;
    void upgradeLayout(const QString &databaseName) override;

    // Used by the engine's tables, readers, transactions and lock holders.
    /// The live session, connected again when it was lost (locks re-taken, readers' statements
    /// dropped, every change token moved on).
    PgConnection &session();
    /// The session as it is, connected or not (never connects).
    PgConnection &currentConnection() { return *m_connection; }
    /// Counts the connections made: a reader whose statements are of an older one makes them anew.
    quint64 generation() const { return m_generation; }
    /// Reads the notifications that arrived (no round trip) and says how often tableName changed.
    quint64 changeCount(const QString &tableName);
    void noteLocalChange(const QString &tableName);
    bool transactionOpen() const { return m_transactionOpen; }
    void setTransactionOpen(bool open) { m_transactionOpen = open; }

    /// What a transaction wrote, kept until its commit is known to have landed or not.
    enum class WriteKind { Insert, Update, Remove };
    struct Write {
        WriteKind kind;
        quint32 tableOid;
        qint64 key;
        const void *inserter = nullptr; // of an insert: the lock holder whose new record it wrote
    };
    /// Opens a transaction on the live session and returns its transaction id.
    qint64 beginTransaction(const QString &doing);
    void noteWrite(WriteKind kind, quint32 tableOid, const QString &tableName, qint64 key);
    /// The names of the tables the open transaction wrote so far.
    QStringList tablesWritten() const { return m_tablesWritten; }
    /// Commits the open transaction. When the answer to COMMIT is lost, asks the server (connected
    /// again) whether the transaction landed: returns when it did, throws "nothing was saved"
    /// when it did not, and when the server cannot be asked, says so and keeps the question for
    /// the next transaction.
    void commitTransaction(qint64 xid, const QString &doing);
    /// The lock holder whose pending new record the inserts write now (nullptr: none, as a roll
    /// call's entries, which nothing repeats as such).
    void setInserter(const void *holder) { m_inserter = holder; }
    /// A write of a commit whose outcome was lost and has landed since, still to be met by the
    /// save that repeats it (an insert: by the same holder's new record, still pending): the
    /// repeat writes over it instead of making it twice.
    std::optional<Write> landedWrite(WriteKind kind, quint32 tableOid, qint64 key = -1);

    /// Advisory locks on (table, key); key 0 stands for the table itself (insert and maintenance
    /// locks). holder identifies the lock holder inside this program.
    enum class LockMode { Shared, Exclusive };
    bool tryLock(const void *holder, quint32 tableOid, qint64 key, LockMode mode);
    void unlock(const void *holder, quint32 tableOid, qint64 key, LockMode mode);
    /// Whether a holder's lock on (table, key) did not survive a lost connection (another desk
    /// took it meanwhile): a write through it must not go on.
    bool lockLost(quint32 tableOid, qint64 key) const;

private:
    void connectSession();
    // The outcome of the transaction xid: true committed, false not; nullopt when the server
    // cannot say within the answer timeout.
    std::optional<bool> askOutcome(qint64 xid);
    void settleUnknownCommit();
    void readNotifications();
    bool serverTryLock(quint32 tableOid, qint64 key, LockMode mode);
    void serverUnlock(quint32 tableOid, qint64 key, LockMode mode);

    struct Holding {
        const void *holder;
        quint32 tableOid;
        qint64 key;
        LockMode mode;
        bool onServer = true; // false: lost with a connection, and another desk had it at the reconnect
    };

    std::unique_ptr<PgConnection> m_connection;
    int m_lockTimeoutMs;
    quint64 m_generation = 0;
    bool m_transactionOpen = false;
    QHash<QString, quint64> m_changes; // by table name in lower case
    quint64 m_reconnects = 0;          // moves every change token on
    QElapsedTimer m_sinceNotifications;
    QList<Holding> m_holdings;
    QList<Write> m_writes;       // of the open transaction
    QStringList m_tablesWritten; // by it
    const void *m_inserter = nullptr;
    struct UnknownCommit {
        qint64 xid = 0;
        QList<Write> writes;
    };
    std::optional<UnknownCommit> m_unknown; // asked again before the next transaction
    UnknownCommit m_landed;                 // writes that landed, for the save that repeats them
    QSet<std::pair<quint32, qint64>> m_lostLocks;
    std::map<QString, std::weak_ptr<PgTable>> m_tables;
};

/// The engine as the program's engine session holds it (the session owns its engine alone, while
/// the tables share the PostgreSQL engine they came from).
class PgSessionEngine : public storage::Engine {
public:
    explicit PgSessionEngine(std::shared_ptr<PgEngine> engine)
        : m_engine(std::move(engine))
    {}
    std::shared_ptr<storage::Table> openTable(const QString &databaseName, const QString &tableName) override
    {
        return m_engine->openTable(databaseName, tableName);
    }
    void upgradeLayout(const QString &databaseName) override { m_engine->upgradeLayout(databaseName); }
    const std::shared_ptr<PgEngine> &engine() const { return m_engine; }

private:
    std::shared_ptr<PgEngine> m_engine;
};

} // namespace tivelmar
