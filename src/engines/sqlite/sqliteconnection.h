#pragma once

#include "core/errors.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <stop_token>

struct sqlite3;

namespace tivelmar {

/// A failure of SQLite on a file: the message in plain words, and SQLite's own.
class ESqliteError : public EDBEngineError {
public:
    ESqliteError(const QString &message, int code, QString sqliteMessage)
        : EDBEngineError(message)
        , m_code(code)
        , m_sqliteMessage(std::move(sqliteMessage))
    {}
    /// Shown as what it is to the user: an error of the table engine.
    const char *className() const noexcept override { return "EDBEngineError"; }
    /// SQLite's result code.
    int code() const { return m_code; }
    /// SQLite's own words ("database is locked").
    const QString &sqliteMessage() const { return m_sqliteMessage; }
    /// Whether SQLite found the file damaged or not a database at all.
    bool damagedFile() const;

private:
    int m_code;
    QString m_sqliteMessage;
};

/// The program's one connection type to an SQLite file, closed with the object: the table
/// engine's cursors, writes and layout upgrades, the check of a file for damage, its snapshot,
/// the database tool's check, export and copies, backups and restore all go through it and its
/// statements (SqliteStatement). It speaks SQLite's C API: values are read as stored (a walk
/// through Qt Sql costs about 1.4 times as much), SQLite's online backup is at hand, and no driver
/// plugin is loaded at start. Every failure throws ESqliteError "<doing>: <what went wrong, in
/// plain words> (<SQLite's words>)".
class SqliteConnection {
public:
    enum class Mode {
        ReadOnly,  ///< never writes, not even to roll back a journal left by a program that died
        ReadWrite, ///< never creates a missing file
        Create,    ///< makes the file, private to its owner, when it is missing
        Temporary, ///< a private temporary database of its own (no path), kept in memory while small
    };

    /// Opens path. busyTimeoutMs: how long a lock held by another program is waited for (a
    /// negative time waits until the lock is free or the connection is stopped, see watch()).
    SqliteConnection(const QString &path, Mode mode, int busyTimeoutMs = 5000);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }
    /// What the messages name the file: "the table file <path>" unless set otherwise.
    const QString &described() const { return m_described; }
    void setDescribed(const QString &described) { m_described = described; }
    /// Why the file may only be read: said instead of SQLite's own words when a write is refused.
    void setReadOnlyReason(const QString &reason) { m_readOnlyReason = reason; }

    /// Runs statements that return no rows; fails as "Cannot write to <described>" unless doing
    /// says otherwise.
    void exec(const QString &sql, const QString &doing = {});
    /// Runs statements whose failure says nothing more (a ROLLBACK after a failure); never throws.
    void execQuietly(const QString &sql) noexcept;
    /// One statement with values bound to ?1, ?2, ... (see SqliteStatement::bind).
    void run(const QString &sql, const QVariantList &values);
    /// The first column of the first row of a query, with values bound (0 or empty when no row).
    qint64 number(const QString &sql, const QVariantList &values = {});
    QString text(const QString &sql, const QVariantList &values = {});
    /// The record key SQLite gave the row inserted last on this connection.
    qint64 lastInsertKey() const;
    /// How many rows the last INSERT, UPDATE or DELETE changed.
    qint64 changes() const;
    /// Whether a transaction is open on this connection.
    bool inTransaction() const;

    /// The single table the file holds, or an error when it holds none or several.
    QString singleTable();
    qint64 rowCount(const QString &table);
    /// The highest record key the table ever gave out, as SQLite keeps it for a table with an
    /// AUTOINCREMENT key; none when the file keeps no such counter (a file of the earlier layout).
    std::optional<qint64> keyCounter(const QString &table);
    /// Sets that counter: keys given from now on are above value.
    void setKeyCounter(const QString &table, qint64 value);

    /// How thoroughly SQLite's integrity check reads the file.
    enum class Check {
        Full,  ///< PRAGMA integrity_check: also that every index holds what its table holds
        Quick, ///< PRAGMA quick_check: every page, record and free page, but not index against table
    };
    /// What SQLite's integrity check finds wrong (at most limit findings); empty for a sound file.
    /// Reads through SQLite's small page cache, so memory stays flat whatever the file's size.
    QStringList integrityFindings(Check check, int limit);
    /// Throws ESqliteError "<path> is damaged: <first finding>" unless the file is sound. Stops as
    /// watch() says.
    void checkIntegrity(Check check = Check::Full);

    /// Copies the whole database into target with SQLite's online backup, pagesPerStep pages under
    /// one read lock at a time (-1: all at once, in one transaction of target): the copy shows one
    /// committed state even while others write. A writer between two steps restarts the copy;
    /// after a few restarts the rest goes in one step. Locks are waited for up to half a minute.
    /// Stops between steps when this connection is watched and its stop is requested. doing: how
    /// a failure begins ("Cannot copy <path> into <target's path>" unless given).
    void copyInto(SqliteConnection &target, int pagesPerStep, const QString &doing = {});

    /// Stops long statements, copies and waits for a lock when stop is requested; the statement
    /// stopped then calls stopped (which throws the caller's own error) or throws ESqliteError.
    /// Pass {} to clear.
    void watch(std::stop_token stop, std::function<void()> stopped = {});
    bool stopped() const { return m_stop.stop_requested(); }
    /// Ends the statement running on this connection at once; may be called from any thread
    /// while the connection is open.
    void interrupt();

    /// A plain-words description of the SQLite result code, with SQLite's own message.
    QString describe(int code) const;
    /// Throws ESqliteError "<doing>: <describe(code)>", or the stop (see watch) when the code
    /// says the statement was interrupted because stop was requested.
    [[noreturn]] void fail(const QString &doing, int code) const;

private:
    static int progress(void *self);
    static int whileBusy(void *self, int attempts);
    void waitForLocks();

    QString m_path;
    QString m_described;
    QString m_readOnlyReason;
    int m_busyTimeoutMs = 0;
    sqlite3 *m_db = nullptr;
    std::stop_token m_stop;
    std::function<void()> m_whenStopped;
};

} // namespace tivelmar
