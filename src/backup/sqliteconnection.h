#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <stop_token>

struct sqlite3;

namespace tivelmar {

/// One connection of the SQLite C API to one file, closed with the object. Backups and the
/// database tool's check work below Qt Sql: backups need SQLite's online backup and must be
/// stoppable from another thread, and the C API reads values as stored (a walk through Qt Sql
/// costs about 1.4 times as much). Every failure throws EBackupError naming the file.
class SqliteConnection {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };

    /// Opens path; never creates a file unless mode is Create. busyTimeoutMs: how long a lock
    /// held by another program is waited for.
    SqliteConnection(const QString &path, Mode mode, int busyTimeoutMs = 5000);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    /// Runs statements that return no rows.
    void exec(const QString &sql);
    /// The first column of the first row of a query (empty when no row).
    QString text(const QString &sql);
    /// texts are bound to ?1, ?2, ... as values, never spliced into the statement.
    qint64 number(const QString &sql, const QStringList &texts = {});
    /// One statement with values bound to ?1, ?2, ... (text or whole numbers).
    void run(const QString &sql, const QVariantList &values);

    /// The single table the file holds, or an error when it holds none or several.
    QString singleTable();
    qint64 rowCount(const QString &table);
    /// How thoroughly checkIntegrity reads the file.
    enum class Check {
        Full,  ///< PRAGMA integrity_check: also that every index holds what its table holds
        Quick, ///< PRAGMA quick_check: every page, record and free page, but not index against table
    };
    /// SQLite's integrity check; throws EBackupError "... is damaged: <first finding>" unless "ok".
    /// Stops with EBackupStopped when stop is requested. Reads through SQLite's small page cache,
    /// so memory stays flat whatever the file's size.
    void checkIntegrity(std::stop_token stop = {}, Check check = Check::Full);

    /// Stops long statements when stop is requested (a progress handler); pass {} to clear.
    void watch(std::stop_token stop);
    bool stopped() const { return m_stop.stop_requested(); }

    /// Throws EBackupError "<doing> <file>: <SQLite's message>".
    [[noreturn]] void fail(const QString &doing, int code) const;

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    std::stop_token m_stop;
};

} // namespace tivelmar
