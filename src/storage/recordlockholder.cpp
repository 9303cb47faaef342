/*
 * Tracks which locks one holder has, so that the engine's take() and release() run only when a
 * lock really changes hands. The insert and table locks are flags passed through tryTake() and
 * letGo(); record locks are a set of keys.
 */
#include "storage/recordlockholder.h"

#include "core/errors.h"

namespace tivelmar::storage {

bool RecordLockHolder::tryTake(const Lock &lock, bool &held)
{
    if (!held)
        held = take(lock);
    return held;
}

void RecordLockHolder::letGo(const Lock &lock, bool &held)
{
    if (!held)
        return;
    // Cleared first, so release() already sees the lock as gone, even if it throws.
    held = false;
    release(lock);
}

bool RecordLockHolder::tryLockRecord(qint64 key)
{
    if (key < 1)
        throw EDBEngineError(QStringLiteral("Cannot lock the record with key %1: keys start at 1").arg(key));
    if (m_records.contains(key))
        return true;
    if (!take({Lock::Kind::Record, key}))
        return false;
    // Recorded only once granted: a refused or throwing take() leaves the set as it was.
    m_records.insert(key);
    return true;
}

void RecordLockHolder::unlockRecord(qint64 key)
{
    if (m_records.remove(key))
        release({Lock::Kind::Record, key});
}

bool RecordLockHolder::tryLockInsert()
{
    return tryTake({Lock::Kind::Insert}, m_insert);
}

void RecordLockHolder::unlockInsert()
{
    letGo({Lock::Kind::Insert}, m_insert);
}

bool RecordLockHolder::tryLockTable()
{
    // With record 5 held, the table lock is refused without asking the engine. A table lock
    // already held skips this test and is granted again, even if records were locked since.
    if (!m_table && (!m_records.isEmpty() || m_insert))
        return false;
    return tryTake({Lock::Kind::Table}, m_table);
}

void RecordLockHolder::unlockTable()
{
    letGo({Lock::Kind::Table}, m_table);
}

QList<RecordLockHolder::Lock> RecordLockHolder::heldLocks() const
{
    QList<Lock> locks;
    if (m_table)
        locks.append({Lock::Kind::Table});
    if (m_insert)
        locks.append({Lock::Kind::Insert});
    for (const qint64 key : m_records)
        locks.append({Lock::Kind::Record, key});
    return locks;
}

} // namespace tivelmar::storage
