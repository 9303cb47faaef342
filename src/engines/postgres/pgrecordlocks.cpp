#include "engines/postgres/pgrecordlocks.h"

#include "engines/postgres/pgengine.h"

namespace tivelmar {

using LockMode = PgEngine::LockMode;

PgRecordLocks::PgRecordLocks(std::shared_ptr<PgEngine> engine, quint32 tableOid)
    : m_engine(std::move(engine))
    , m_oid(tableOid)
{}

PgRecordLocks::~PgRecordLocks()
{
    try {
        for (const qint64 key : std::as_const(m_records)) {
            m_engine->unlock(this, m_oid, key, LockMode::Exclusive);
            m_engine->unlock(this, m_oid, 0, LockMode::Shared);
        }
        if (m_insert)
            m_engine->unlock(this, m_oid, 0, LockMode::Shared);
        if (m_table)
            m_engine->unlock(this, m_oid, 0, LockMode::Exclusive);
    } catch (...) {
        // A session that fails now takes its locks with it on the server.
    }
}

bool PgRecordLocks::tryLockRecord(qint64 key)
{
    if (m_records.contains(key))
        return true;
    if (!m_engine->tryLock(this, m_oid, 0, LockMode::Shared))
        return false;
    if (!m_engine->tryLock(this, m_oid, key, LockMode::Exclusive)) {
        m_engine->unlock(this, m_oid, 0, LockMode::Shared);
        return false;
    }
    m_records.insert(key);
    return true;
}

void PgRecordLocks::unlockRecord(qint64 key)
{
    if (!m_records.remove(key))
        return;
    m_engine->unlock(this, m_oid, key, LockMode::Exclusive);
    m_engine->unlock(this, m_oid, 0, LockMode::Shared);
}

bool PgRecordLocks::tryLockInsert()
{
    if (m_insert)
        return true;
    m_insert = m_engine->tryLock(this, m_oid, 0, LockMode::Shared);
    return m_insert;
}

void PgRecordLocks::unlockInsert()
{
    if (!m_insert)
        return;
    m_insert = false;
    m_engine->unlock(this, m_oid, 0, LockMode::Shared);
}

bool PgRecordLocks::tryLockTable()
{
    if (m_table)
        return true;
    m_table = m_engine->tryLock(this, m_oid, 0, LockMode::Exclusive);
    return m_table;
}

void PgRecordLocks::unlockTable()
{
    if (!m_table)
        return;
    m_table = false;
    m_engine->unlock(this, m_oid, 0, LockMode::Exclusive);
}

} // namespace tivelmar
