#include "engines/sqlite/backgroundcheck.h"

#include "core/errors.h"
#include "engines/sqlite/sqliteconnection.h"

#include <QScopeGuard>
#include <QStringList>

namespace tivelmar {

BackgroundCheck::BackgroundCheck(const QString &path, std::function<void()> finished, bool holdUntilAsked)
    : m_holding(holdUntilAsked)
    , m_finished(std::move(finished))
    , m_thread([this, path] {
        run(path);
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    })
{}

BackgroundCheck::~BackgroundCheck()
{
    {
        std::unique_lock lock(m_mutex);
        m_cancelled = true;
        m_cancel.request_stop();
        m_changed.notify_all();
        // SQLite's interrupt reaches only a statement that is running: one sent while the check's
        // statement is still being started is lost, and the check would then read the whole file
        // before its thread ends. So it is sent again until the thread has ended.
        do {
            if (m_connection)
                m_connection->interrupt();
        } while (!m_changed.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_ended; }));
    }
    m_thread.join();
}

std::optional<QString> BackgroundCheck::verdict() const
{
    const std::lock_guard lock(m_mutex);
    return m_verdict;
}

std::optional<QString> BackgroundCheck::wait(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    m_holding = false;
    m_changed.notify_all();
    m_changed.wait_for(lock, bound, [this] { return m_verdict.has_value(); });
    return m_verdict;
}

void BackgroundCheck::run(const QString &path)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_holding || m_cancelled; });
        if (m_cancelled)
            return;
    }
    const QString found = check(path);
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_verdict = found;
    }
    m_changed.notify_all();
    if (m_finished)
        m_finished();
}

QString BackgroundCheck::check(const QString &path)
{
    try {
        // Another program's lock is waited for as long as it is held, unless the check is cancelled.
        SqliteConnection connection(path, SqliteConnection::Mode::ReadOnly, -1);
        {
            const std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return {};
            m_connection = &connection;
        }
        const auto forget = qScopeGuard([this] {
            const std::lock_guard lock(m_mutex);
            m_connection = nullptr;
        });
        connection.watch(m_cancel.get_token());
        // The check reads every page once, in order: a small page cache does (the system's file
        // cache holds the file anyway), so the checks that run while the program starts add little
        // memory.
        connection.execQuietly(QStringLiteral("PRAGMA cache_size = -128"));
        try {
            // The quick check finds torn and overwritten pages soonest; the full one then compares
            // every index with its table, as the database tool's check does, so that the program
            // and the tool agree on a file before anything is written into it.
            const QStringList quick = connection.integrityFindings(SqliteConnection::Check::Quick, 5);
            if (!quick.isEmpty())
                return quick.join(QStringLiteral("; "));
            return connection.integrityFindings(SqliteConnection::Check::Full, 5).join(QStringLiteral("; "));
        } catch (const ESqliteError &error) {
            // A file that cannot be read to its end counts as damaged: nothing is then written into it.
            return error.sqliteMessage();
        }
    } catch (const ESqliteError &error) {
        return QStringLiteral("it cannot be read to be checked: %1").arg(error.sqliteMessage());
    }
}

} // namespace tivelmar
