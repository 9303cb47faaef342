/*
 * Maps the locks of one holder onto advisory locks that the engine takes under this object as
 * owner. Every lock kind goes through key 0, the key that makes table locks and the other kinds
 * exclude each other. take() and release() must name the same keys and modes for each kind.
 */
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
    // An exception leaving a destructor would end the program, so it stops here.
    try {
        for (const Lock &lock : heldLocks())
            release(lock);
    } catch (...) {
        // A session that fails now takes its locks with it on the server.
    }
}

bool PgRecordLocks::take(const Lock &lock)
{
    switch (lock.kind) {
    case Lock::Kind::Record:
        if (!m_engine->tryLock(this, m_oid, 0, LockMode::Shared))
            return false;
        if (!m_engine->tryLock(this, m_oid, lock.key, LockMode::Exclusive)) {
            // Without this a refused record would keep its share of key 0 and block table locks.
            m_engine->unlock(this, m_oid, 0, LockMode::Shared);
            return false;
        }
        return true;
    case Lock::Kind::Insert:
        return m_engine->tryLock(this, m_oid, 0, LockMode::Shared);
    case Lock::Kind::Table:
        return m_engine->tryLock(this, m_oid, 0, LockMode::Exclusive);
    }
    return false;
}

void PgRecordLocks::release(const Lock &lock)
{
    switch (lock.kind) {
    case Lock::Kind::Record:
        // The record's key goes first, so no table lock can be granted while it is still held.
        m_engine->unlock(this, m_oid, lock.key, LockMode::Exclusive);
        m_engine->unlock(this, m_oid, 0, LockMode::Shared);
        break;
    case Lock::Kind::Insert:
        m_engine->unlock(this, m_oid, 0, LockMode::Shared);
        break;
    case Lock::Kind::Table:
        m_engine->unlock(this, m_oid, 0, LockMode::Exclusive);
        break;
    }
}

} // namespace tivelmar
