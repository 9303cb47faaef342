/*
 * Owns one SQLite handle and turns its result codes into exceptions with plain wording. Failures
 * here go mostly through fail(), which picks the words by result code and treats an interrupt as a
 * stop when one was requested. The stop token set by watch() is shared by three places that poll
 * it: the busy handler, the progress handler and the loop of copyInto(). The small query helpers
 * bind their values through SqliteStatement and read just the first row.
 */
#include "engines/sqlite/sqliteconnection.h"

#include "core/diskspace.h"
#include "core/errors.h"
#include "engines/sqlite/keptrecords.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/filecolumn.h"
#include "storage/filemodes.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace tivelmar {

bool ESqliteError::damagedFile() const
{
    // With extended codes on, the low byte is the primary code and the higher bits the detail:
    // SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace {

// After this many restarts (another program committed between two steps) the rest is copied
// in one step: writers then wait once for the copy instead of the copy never ending.
constexpr int restartsBeforeOneStep = 3;
// How long a copy waits for locks held by others, and how often it tries again meanwhile.
constexpr int copyPatienceMs = 30'000;
constexpr auto busyStep = std::chrono::milliseconds(5);

} // namespace

SqliteConnection::SqliteConnection(const QString &path, Mode mode, int busyTimeoutMs)
    : m_path(path)
    , m_described(QStringLiteral("the table file ") + path)
    , m_busyTimeoutMs(busyTimeoutMs)
{
    // Without SQLite's own mutex, two threads must not use this connection at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // SQLite would make it readable by every account; its journals take the file's mode.
        if (!QFileInfo::exists(path))
            filemodes::makeFile(path);
        break;
    case Mode::Temporary:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    // An empty name opens a private temporary database.
    const QByteArray name = mode == Mode::Temporary ? QByteArray() : QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and fail() reads its message
        // from it. The handle is closed here because the destructor does not run for an object
        // whose constructor throws.
        try {
            fail(QStringLiteral("Cannot open ") + m_described, rc);
        } catch (...) {
            sqlite3_close(m_db);
            m_db = nullptr;
            throw;
        }
    }
    sqlite3_extended_result_codes(m_db, 1);
    waitForLocks();
}

SqliteConnection::~SqliteConnection()
{
    // The v2 close accepts a handle that still has unfinished statements and frees it once the
    // last of them is finalized.
    sqlite3_close_v2(m_db);
}

void SqliteConnection::waitForLocks()
{
    // SQLite keeps one busy handler per connection, so each of these calls replaces the other. Its
    // built-in timeout can neither be stopped nor wait without end, which is why those two cases
    // use whileBusy.
    if (m_stop.stop_possible() || m_busyTimeoutMs < 0)
        sqlite3_busy_handler(m_db, &SqliteConnection::whileBusy, this);
    else
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

int SqliteConnection::whileBusy(void *self, int attempts)
{
    // Another program holds the lock: wait for it in short steps, each a chance to be stopped.
    const auto *connection = static_cast<const SqliteConnection *>(self);
    if (connection->stopped())
        return 0;
    // attempts counts the earlier calls for the same lock: with a timeout of 5000 ms and steps of
    // 5 ms, the wait ends at attempt 1000. Returning 0 gives up; a negative timeout never ends it
    // here.
    if (connection->m_busyTimeoutMs >= 0 && attempts * busyStep.count() >= connection->m_busyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(busyStep);
    return 1;
}

int SqliteConnection::progress(void *self)
{
    // Asked by SQLite every few thousand steps of a statement; non-zero ends it with SQLITE_INTERRUPT.
    return static_cast<const SqliteConnection *>(self)->stopped() ? 1 : 0;
}

void SqliteConnection::watch(std::stop_token stop, std::function<void()> stopped)
{
    m_stop = std::move(stop);
    m_whenStopped = std::move(stopped);
    // A token that can never be stopped needs no polling, so the handler is removed and statements
    // run without its cost.
    if (m_stop.stop_possible())
        sqlite3_progress_handler(m_db, 1000, &SqliteConnection::progress, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    // The choice of busy handler depends on the token, so it is made again for the new one.
    waitForLocks();
}

void SqliteConnection::interrupt()
{
    sqlite3_interrupt(m_db);
}

namespace {

QString sqliteMessage(sqlite3 *db, int code)
{
    QString native = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    // The handle describes its own last call, which may have succeeded although code reports a
    // failure, as when copyInto() passes SQLITE_INTERRUPT itself. The text then comes from the
    // code.
    if (native.isEmpty() || native == u"not an error")
        native = QString::fromUtf8(sqlite3_errstr(code));
    return native;
}

} // namespace

QString SqliteConnection::describe(int code) const
{
    const QString native = sqliteMessage(m_db, code);
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("the file is locked by another program; try again (%1)").arg(native);
    case SQLITE_READONLY:
        if (!m_readOnlyReason.isEmpty())
            return QStringLiteral("%1 (%2)").arg(m_readOnlyReason, native);
        return QStringLiteral("the file may only be read (%1)").arg(native);
    case SQLITE_FULL:
        return QStringLiteral("%1 (%2)").arg(QLatin1StringView(diskspace::fullDiskWords), native);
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

void SqliteConnection::fail(const QString &doing, int code) const
{
    // An interrupt without a stop request, as from interrupt(), is reported as an ordinary
    // failure. The callback is expected to throw; if it returns, the throw after it still keeps
    // this function from returning.
    if ((code & 0xff) == SQLITE_INTERRUPT && stopped()) {
        if (m_whenStopped)
            m_whenStopped();
        throw ESqliteError(QStringLiteral("%1: stopped before it was done").arg(doing), code,
                           QString::fromUtf8(sqlite3_errstr(code)));
    }
    throw ESqliteError(doing + QStringLiteral(": ") + describe(code), code, sqliteMessage(m_db, code));
}

void SqliteConnection::exec(const QString &sql, const QString &doing)
{
    // Runs the statements of sql in order up to the first that fails; outside a transaction, those
    // before it stay done.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(doing.isEmpty() ? QStringLiteral("Cannot write to ") + m_described : doing, rc);
}

void SqliteConnection::execQuietly(const QString &sql) noexcept
{
    sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void SqliteConnection::run(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement(*this, sql);
    statement.bind(values);
    statement.step();
}

qint64 SqliteConnection::number(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement(*this, sql);
    statement.bind(values);
    return statement.step() ? statement.number(0) : 0;
}

QString SqliteConnection::text(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement(*this, sql);
    statement.bind(values);
    return statement.step() ? statement.text(0) : QString();
}

qint64 SqliteConnection::lastInsertKey() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool SqliteConnection::inTransaction() const
{
    // SQLite turns autocommit off from BEGIN to COMMIT or ROLLBACK. Asking it also gives the right
    // answer after an error that made SQLite roll back by itself.
    return sqlite3_get_autocommit(m_db) == 0;
}

QString SqliteConnection::singleTable()
{
    // The table of the deleted records the file keeps (keptrecords.h) is part of the file's format.
    SqliteStatement statement(*this,
                              QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> ?1"));
    // In LIKE an underscore matches any one character, so it is escaped above: otherwise a table
    // named sqlitex1 would pass for one of SQLite's own and not be counted.
    statement.bind({QString::fromLatin1(keptrecords::tableName)});
    QStringList tables;
    while (statement.step())
        tables.append(statement.text(0));
    if (tables.size() != 1)
        throw EDBEngineError(QStringLiteral("%1 holds %2 tables; a table file holds exactly one")
                                 .arg(m_path)
                                 .arg(tables.size()));
    return tables.first();
}

qint64 SqliteConnection::rowCount(const QString &table)
{
    return number(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
}

std::optional<qint64> SqliteConnection::keyCounter(const QString &table)
{
    // SQLite makes sqlite_sequence with the first AUTOINCREMENT table, and a query naming it
    // before then would fail. Where it exists but has no row for the table, the answer is 0, not
    // none.
    if (number(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'")) == 0)
        return std::nullopt;
    return number(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table});
}

void SqliteConnection::setKeyCounter(const QString &table, qint64 value)
{
    // Deleting first leaves one row whether or not the table had one. The two statements need a
    // surrounding transaction to take effect together. With value 41 the next key is 42, unless
    // the table already holds a higher one.
    run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?1"), {table});
    run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"), {table, value});
}

QStringList SqliteConnection::integrityFindings(Check check, int limit)
{
    // Read through a small page cache, not a memory map: memory stays small whatever the file.
    exec(QStringLiteral("PRAGMA mmap_size = 0"));
    SqliteStatement statement(*this, QStringLiteral("PRAGMA %1(%2)")
                                         .arg(check == Check::Full ? QStringLiteral("integrity_check")
                                                                   : QStringLiteral("quick_check"))
                                         .arg(limit));
    QStringList findings;
    while (statement.step())
        findings.append(statement.text(0));
    // A sound file answers with the single row "ok". No row at all is no proof of soundness, so it
    // counts as a finding.
    if (findings == QStringList{QStringLiteral("ok")})
        return {};
    return findings.isEmpty() ? QStringList{QStringLiteral("no answer")} : findings;
}

void SqliteConnection::checkIntegrity(Check check)
{
    const QStringList findings = integrityFindings(check, 1);
    if (!findings.isEmpty())
        throw ESqliteError(QStringLiteral("%1 is damaged: %2").arg(m_path, findings.first()), SQLITE_CORRUPT,
                           findings.first());
}

void SqliteConnection::copyInto(SqliteConnection &target, int pagesPerStep, const QString &doing)
{
    const QString failing =
        doing.isEmpty() ? QStringLiteral("Cannot copy %1 into %2").arg(m_path, target.m_path) : doing;
    sqlite3_backup *backup = sqlite3_backup_init(target.m_db, "main", m_db, "main");
    // SQLite leaves the error of a failed start in the target's handle, so the target reports it.
    if (!backup)
        target.fail(failing, sqlite3_errcode(target.m_db));

    int step = pagesPerStep;
    int restarts = 0;
    int lastRemaining = -1;
    int rc = SQLITE_OK;
    // One allowance for the whole copy, started here and not renewed: once it has run out, the
    // next busy answer ends the copy.
    const QDeadlineTimer patience(copyPatienceMs);
    while (true) {
        if (stopped()) {
            // fail() throws, so the backup is finished first to release its locks. The failure is
            // raised on this connection because it is the watched one, whose callback must run.
            sqlite3_backup_finish(backup);
            fail(failing, SQLITE_INTERRUPT);
        }
        rc = sqlite3_backup_step(backup, step);
        if (rc == SQLITE_DONE)
            break;
        // A busy step loses nothing: the backup keeps its place and the same step is tried again.
        if (((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) && !patience.hasExpired()) {
            std::this_thread::sleep_for(busyStep);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        const int remaining = sqlite3_backup_remaining(backup);
        // The pages left normally fall; a rise means the copy began again. With 1000 pages and 100
        // a step, 900, 800, 900 counts one restart. At the third, step becomes -1 and the next
        // call copies everything left under one lock.
        if (lastRemaining >= 0 && remaining > lastRemaining && ++restarts >= restartsBeforeOneStep)
            step = -1;
        lastRemaining = remaining;
    }
    // Finishing frees the backup after success and failure alike and undoes an incomplete copy in
    // the target. A step's own error is reported before the one returned here.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        target.fail(failing, rc != SQLITE_DONE ? rc : finished);
}

} // namespace tivelmar
