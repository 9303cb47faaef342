#include "data/cursorlocks.h"

#include "data/storage/recordlocks.h"
#include "data/storage/storagetable.h"

namespace tivelmar {

CursorLocks::CursorLocks() = default;

CursorLocks::~CursorLocks()
{
    reset();
}

storage::RecordLocks &CursorLocks::holder(storage::Table &table)
{
    if (!m_holder)
        m_holder = table.recordLocks();
    return *m_holder;
}

bool CursorLocks::lockRecord(storage::Table &table, qint64 key)
{
    if (holdsRecord(key))
        return true;
    unlock();
    if (!holder(table).tryLockRecord(key))
        return false;
    m_recordKey = key;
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
    return true;
}

void CursorLocks::unlock() noexcept
{
    if (!m_holder)
        return;
    if (m_recordKey != 0)
        m_holder->unlockRecord(m_recordKey);
    if (m_insert)
        m_holder->unlockInsert();
    m_recordKey = 0;
    m_insert = false;
}

void CursorLocks::reset() noexcept
{
    unlock();
    m_holder.reset();
}

} // namespace tivelmar
