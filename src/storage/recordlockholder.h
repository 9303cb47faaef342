#pragma once

#include "storage/recordlocks.h"

#include <QSet>

namespace tivelmar::storage {

/// The bookkeeping of one holder's record locks that every engine keeps alike: which locks it
/// holds, a lock held already granted again at once, one not held let go as nothing, record keys
/// from 1, and its own record and insert locks refusing its table lock as another holder's do
/// (the table lock means "nobody is changing records"). An engine writes only how a lock is taken
/// and let go; each hook is called with the bookkeeping as it is without that lock.
class RecordLockHolder : public RecordLocks {
public:
    /// Throws EDBEngineError for a key below 1.
    bool tryLockRecord(qint64 key) final;
    void unlockRecord(qint64 key) final;
    bool tryLockInsert() final;
    void unlockInsert() final;
    bool tryLockTable() final;
    void unlockTable() final;

protected:
    /// false when another holder has it; throws EDBEngineError when the lock cannot be asked for.
    virtual bool takeRecord(qint64 key) = 0;
    virtual void releaseRecord(qint64 key) = 0;
    virtual bool takeInsert() = 0;
    virtual void releaseInsert() = 0;
    virtual bool takeTable() = 0;
    virtual void releaseTable() = 0;

    const QSet<qint64> &heldRecords() const { return m_records; }
    bool holdsInsert() const { return m_insert; }
    bool holdsTable() const { return m_table; }

private:
    QSet<qint64> m_records;
    bool m_insert = false;
    bool m_table = false;
};

} // namespace tivelmar::storage
