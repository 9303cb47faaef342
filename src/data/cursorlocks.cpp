/*
 * Keeps a cursor's single lock, on a record or on a pending insert, and watches the lock file
 * while it is held. Both lock calls let go of the old lock, try the new one, note it in the fields
 * and then start the watch. A change of the file leads to keepUp(), which has the holder renew the
 * lock and sets the watch again.
 */
#include "data/cursorlocks.h"

#include "core/errors.h"
#include "storage/recordlocks.h"
#include "storage/storagetable.h"

#include <QFileSystemWatcher>

namespace tivelmar {

CursorLocks::CursorLocks() = default;

CursorLocks::~CursorLocks()
{
    reset();
}

storage::RecordLocks &CursorLocks::holder(storage::Table &table)
{
    // Made from the table of the first lock and reused after that, so another table takes effect
    // only after reset().
    if (!m_holder)
        m_holder = table.recordLocks();
    return *m_holder;
}

bool CursorLocks::lockRecord(storage::Table &table, qint64 key)
{
    if (holdsRecord(key))
        return true;
    // The old lock goes before the new one is tried, so a refusal leaves the cursor holding
    // nothing.
    unlock();
    if (!holder(table).tryLockRecord(key))
        return false;
    m_recordKey = key;
    watchLockFile();
    return true;
}

bool CursorLocks::lockInsert(storage::Table &table)
{
    if (m_insert)
        return true;
    unlock();
    if (!holder(table).tryLockInsert())
        return false;
    m_insert = true;
    watchLockFile();
    return true;
}

void CursorLocks::unlock() noexcept
{
    if (!m_holder)
        return;
    // Key 0 stands for no record locked, so a record whose key is 0 could not be tracked here.
    if (m_recordKey != 0)
        m_holder->unlockRecord(m_recordKey);
    if (m_insert)
        m_holder->unlockInsert();
    m_recordKey = 0;
    m_insert = false;
    if (m_watch && !m_watch->files().isEmpty())
        m_watch->removePaths(m_watch->files());
}

void CursorLocks::setWritingInsert(bool writing) noexcept
{
    if (m_holder && m_insert)
        m_holder->setWritingInsert(writing);
}

void CursorLocks::reset() noexcept
{
    unlock();
    m_watch.reset();
    m_holder.reset();
}

void CursorLocks::watchLockFile()
{
    // An empty path means there is no file to watch.
    const QString path = m_holder->lockFile();
    if (path.isEmpty())
        return;
    if (!m_watch) {
        m_watch = std::make_unique<QFileSystemWatcher>();
        QObject::connect(m_watch.get(), &QFileSystemWatcher::fileChanged, m_watch.get(),
                         [this] { keepUp(); });
    }
    if (!m_watch->files().contains(path))
        m_watch->addPath(path);
}

void CursorLocks::keepUp() noexcept
{
    // A notice may still arrive after unlock(); with nothing held there is nothing to renew.
    if (!m_holder || (m_recordKey == 0 && !m_insert))
        return;
    try {
        m_holder->keepUp();
    } catch (const Exception &) {
        // The holder refuses every new lock with the reason until the lost one is let go.
    }
    // A file made anew is watched in its turn (a removed one dropped out of the watch).
    if (!m_watch->files().isEmpty())
        m_watch->removePaths(m_watch->files());
    m_watch->addPath(m_holder->lockFile());
}

} // namespace tivelmar
