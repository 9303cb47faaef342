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
        for (const qint64 key : heldRecords())
            releaseRecord(key);
        if (holdsInsert())
            releaseInsert();
        if (holdsTable())
            releaseTable();
    } catch (...) {
        // A session that fails now takes its locks with it on the server.
    }
}

bool PgRecordLocks::takeRecord(qint64 key)
{
    if (!m_engine->tryLock(this, m_oid, 0, LockMode::Shared))
        return false;
    if (!m_engine->tryLock(this, m_oid, key, LockMode::Exclusive)) {
        m_engine->unlock(this, m_oid, 0, LockMode::Shared);
        return false;
    }
    return true;
}

void PgRecordLocks::releaseRecord(qint64 key)
{
    m_engine->unlock(this, m_oid, key, LockMode::Exclusive);
    m_engine->unlock(this, m_oid, 0, LockMode::Shared);
}

bool PgRecordLocks::takeInsert()
{
    return m_engine->tryLock(this, m_oid, 0, LockMode::Shared);
}

void PgRecordLocks::releaseInsert()
{
    m_engine->unlock(this, m_oid, 0, LockMode::Shared);
}

bool PgRecordLocks::takeTable()
{
    return m_engine->tryLock(this, m_oid, 0, LockMode::Exclusive);
}

void PgRecordLocks::releaseTable()
{
    m_engine->unlock(this, m_oid, 0, LockMode::Exclusive);
}

} // namespace tivelmar
