#include "storage/recordlockholder.h"

#include "core/errors.h"

namespace tivelmar::storage {

bool RecordLockHolder::tryLockRecord(qint64 key)
{
    if (key < 1)
        throw EDBEngineError(QStringLiteral("Cannot lock the record with key %1: keys start at 1").arg(key));
    if (m_records.contains(key))
        return true;
    if (!takeRecord(key))
        return false;
    m_records.insert(key);
    return true;
}

void RecordLockHolder::unlockRecord(qint64 key)
{
    if (m_records.remove(key))
        releaseRecord(key);
}

bool RecordLockHolder::tryLockInsert()
{
    if (m_insert)
        return true;
    m_insert = takeInsert();
    return m_insert;
}

void RecordLockHolder::unlockInsert()
{
    if (!m_insert)
        return;
    m_insert = false;
    releaseInsert();
}

bool RecordLockHolder::tryLockTable()
{
    if (m_table)
        return true;
    if (!m_records.isEmpty() || m_insert)
        return false;
    m_table = takeTable();
    return m_table;
}

void RecordLockHolder::unlockTable()
{
    if (!m_table)
        return;
    m_table = false;
    releaseTable();
}

} // namespace tivelmar::storage
