#pragma once

#include "storage/recordlocks.h"

#include <QList>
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
    struct Lock {
        enum class Kind { Record, Insert, Table } kind;
        qint64 key = 0; ///< a record's; 0 for the others
    };
    /// false when another holder has it; throws EDBEngineError when it cannot be asked for.
    virtual bool take(const Lock &lock) = 0;
    virtual void release(const Lock &lock) = 0;

    /// The locks held: the table's, the insert's, then the records'.
    QList<Lock> heldLocks() const;
    bool holdsTable() const { return m_table; }

private:
    bool tryTake(const Lock &lock, bool &held);
    void letGo(const Lock &lock, bool &held);

    QSet<qint64> m_records;
    bool m_insert = false;
    bool m_table = false;
};

} // namespace tivelmar::storage
