#pragma once

#include <QString>
#include <QtGlobal>

namespace tivelmar::storage {

/// Record locks of one lock holder (one cursor) on one table. Locks of two holders conflict
/// also inside one program, and every lock goes when the program ends, however it ends (the
/// operating system or the server drops it). A holder never blocks: a refused lock returns false
/// at once. Destroying the holder releases its locks.
class RecordLocks {
public:
    virtual ~RecordLocks() = default;

    /// Locks one record (key >= 1) against every other holder's record and table locks.
    virtual bool tryLockRecord(qint64 key) = 0;
    virtual void unlockRecord(qint64 key) = 0;
    /// A shared lock held while a new record is pending: inserts of several holders go
    /// together, but a table lock cannot be taken meanwhile.
    virtual bool tryLockInsert() = 0;
    virtual void unlockInsert() = 0;
    /// Maintenance (backup, restore, rebuild): succeeds only when no holder has a record or
    /// insert lock; while it is held, every other holder's record and insert locks are refused.
    virtual bool tryLockTable() = 0;
    virtual void unlockTable() = 0;
    /// The holder's pending new record is being written (true) or the write is over (false): a
    /// save of that record whose outcome was lost is repeated by this holder's write alone.
    virtual void setWritingInsert(bool writing) { (void)writing; }

    /// The file the locks live in, when they live in one that can be removed or replaced while in
    /// use (empty otherwise); a holder with an event loop watches it and calls keepUp at once.
    virtual QString lockFile() const { return {}; }
    /// Notices now a lock file removed or replaced, makes it again and takes the locks held in the
    /// new one. Throws EDBEngineError when one cannot be taken again.
    virtual void keepUp() {}
};

} // namespace tivelmar::storage
