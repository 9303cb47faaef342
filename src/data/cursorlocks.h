#pragma once

#include <QtGlobal>
#include <memory>

class QFileSystemWatcher;

namespace tivelmar {

namespace storage {
class RecordLocks;
class Table;
} // namespace storage

/// The record lock a cursor holds while it edits a record, or the insert lock while a new record
/// is pending: at most one at a time. The lock holder is made at the first lock (on SQLite this
/// opens the lock file). Failures to lock at all throw EDBEngineError without a cursor name.
/// While a lock is held, a lock file removed or replaced is noticed as soon as the thread's event
/// loop runs, and the lock is taken again in the file made anew, so that other programs see it.
class CursorLocks {
public:
    CursorLocks();
    ~CursorLocks();

    /// false when another cursor or program holds the record (or the whole table).
    bool lockRecord(storage::Table &table, qint64 key);
    /// false when another cursor or program holds the whole table.
    bool lockInsert(storage::Table &table);
    bool holdsRecord(qint64 key) const { return key != 0 && m_recordKey == key; }
    /// The pending new record is written now, until the write is over (see RecordLocks).
    void setWritingInsert(bool writing) noexcept;
    /// Lets go of whatever is held. Never throws.
    void unlock() noexcept;
    /// Lets go and forgets the holder (the cursor closes).
    void reset() noexcept;

private:
    storage::RecordLocks &holder(storage::Table &table);
    void watchLockFile();
    void keepUp() noexcept;

    std::unique_ptr<storage::RecordLocks> m_holder;
    qint64 m_recordKey = 0;
    bool m_insert = false;
    std::unique_ptr<QFileSystemWatcher> m_watch;
};

} // namespace tivelmar
