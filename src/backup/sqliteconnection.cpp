/*
 * Opens one SQLite file and runs statements on it, turning SQLite's result codes into exceptions.
 * The query helpers each prepare a short-lived SqliteStatement, while exec hands its text straight
 * to SQLite. A stop travels from the token kept by watch through the progress handler, which makes
 * SQLite return SQLITE_INTERRUPT; that code becomes EBackupStopped only if the token was really
 * asked to stop.
 */
#include "backup/sqliteconnection.h"

#include "backup/backuperror.h"
#include "backup/sqlitestatement.h"
#include "data/filecolumn.h"
#include "data/filemodes.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace tivelmar {

namespace {

// Asked by SQLite every few thousand steps of a statement; non-zero ends it with SQLITE_INTERRUPT.
int stopRequested(void *context)
{
    return static_cast<const SqliteConnection *>(context)->stopped() ? 1 : 0;
}

} // namespace

SqliteConnection::SqliteConnection(const QString &path, Mode mode, int busyTimeoutMs)
    : m_path(path)
{
    // Without SQLite's own mutex, two threads must not use this connection at once; another thread
    // may still request a stop through the token.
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
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite can hand back a handle even when opening fails, and the destructor does not run
        // after a throwing constructor, so it is closed here, once its message has been copied.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EBackupError(QStringLiteral("Cannot open %1: %2").arg(path, message));
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(m_db);
}

// Call it before anything else uses the connection, since SQLite keeps only the latest error. When
// that holds nothing, the text for code is used instead.
void SqliteConnection::fail(const QString &doing, int code) const
{
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (message.isEmpty() || message == u"not an error")
        message = QString::fromUtf8(sqlite3_errstr(code));
    throw EBackupError(QStringLiteral("%1 %2: %3").arg(doing, m_path, message));
}

void SqliteConnection::watch(std::stop_token stop)
{
    m_stop = std::move(stop);
    // A default token can never be stopped, so passing {} removes the handler and also makes
    // stopped() false again.
    if (m_stop.stop_possible())
        sqlite3_progress_handler(m_db, 1000, &stopRequested, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void SqliteConnection::exec(const QString &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc == SQLITE_INTERRUPT && stopped())
        throw EBackupStopped();
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Cannot write"), rc);
}

QString SqliteConnection::text(const QString &sql)
{
    SqliteStatement statement(*this, sql);
    return statement.step() ? statement.text(0) : QString();
}

// Gives 0 both when there is no row and when the first column is NULL.
qint64 SqliteConnection::number(const QString &sql, const QStringList &texts)
{
    SqliteStatement statement(*this, sql);
    QVariantList values;
    for (const QString &text : texts)
        values.append(text);
    statement.bind(values);
    return statement.step() ? statement.number(0) : 0;
}

void SqliteConnection::run(const QString &sql, const QVariantList &values)
{
    SqliteStatement statement(*this, sql);
    statement.bind(values);
    statement.step();
}

QString SqliteConnection::singleTable()
{
    // The underscore is escaped because LIKE takes a bare one for any character: sqlite_sequence
    // is skipped, but a table named sqlitex1 still counts.
    SqliteStatement statement(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    QStringList tables;
    while (statement.step())
        tables.append(statement.text(0));
    if (tables.size() != 1)
        throw EBackupError(QStringLiteral("%1 holds %2 tables; a table file holds exactly one")
                               .arg(m_path)
                               .arg(tables.size()));
    return tables.first();
}

qint64 SqliteConnection::rowCount(const QString &table)
{
    return number(QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
}

void SqliteConnection::checkIntegrity(std::stop_token stop, Check check)
{
    // Read through a small page cache, not a memory map: memory stays small whatever the file.
    exec(QStringLiteral("PRAGMA mmap_size = 0"));
    watch(std::move(stop));
    // The argument 1 ends the check at the first finding, so a single step gets the whole answer.
    SqliteStatement statement(*this, check == Check::Full ? QStringLiteral("PRAGMA integrity_check(1)")
                                                          : QStringLiteral("PRAGMA quick_check(1)"));
    const QString finding = statement.step() ? statement.text(0) : QStringLiteral("no answer");
    watch({});
    if (finding != u"ok")
        throw EBackupError(QStringLiteral("%1 is damaged: %2").arg(m_path, finding));
}

} // namespace tivelmar
