#include "data/sqlite/backgroundcheck.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>

namespace tivelmar {

BackgroundCheck::BackgroundCheck(const QString &path, std::function<void()> finished, bool holdUntilAsked)
    : m_holding(holdUntilAsked)
    , m_finished(std::move(finished))
    , m_thread([this, name = QFile::encodeName(path)] { run(name); })
{}

BackgroundCheck::~BackgroundCheck()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        if (m_connection)
            sqlite3_interrupt(m_connection);
    }
    m_changed.notify_all();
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

bool BackgroundCheck::cancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

int BackgroundCheck::whileBusy(void *self, int)
{
    // Another program is writing: wait for it in short steps, each a chance to be cancelled.
    if (static_cast<BackgroundCheck *>(self)->cancelled())
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
}

void BackgroundCheck::run(const QByteArray &path)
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

QString BackgroundCheck::check(const QByteArray &path)
{
    sqlite3 *connection = nullptr;
    const int opened = sqlite3_open_v2(path.constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
    const auto close = [&] {
        const std::lock_guard lock(m_mutex);
        m_connection = nullptr;
        sqlite3_close(connection);
    };
    if (opened != SQLITE_OK) {
        const QString why =
            QString::fromUtf8(connection ? sqlite3_errmsg(connection) : sqlite3_errstr(opened));
        close();
        return QStringLiteral("it cannot be read to be checked: %1").arg(why);
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            sqlite3_close(connection);
            return {};
        }
        m_connection = connection;
    }
    sqlite3_busy_handler(connection, &BackgroundCheck::whileBusy, this);
    // The check reads every page once, in order: a small page cache does (the system's file cache
    // holds the file anyway), so the checks that run while the program starts add little memory.
    sqlite3_exec(connection, "PRAGMA cache_size = -128", nullptr, nullptr, nullptr);
    sqlite3_stmt *statement = nullptr;
    QStringList found;
    int rc = sqlite3_prepare_v2(connection, "PRAGMA quick_check(5)", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            found.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
    }
    // A file that cannot be read to its end counts as damaged: nothing is then written into it.
    const QString failure = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(connection));
    close();
    if (!failure.isEmpty())
        return failure;
    if (found == QStringList{QStringLiteral("ok")})
        return {};
    return found.join(QStringLiteral("; "));
}

} // namespace tivelmar
