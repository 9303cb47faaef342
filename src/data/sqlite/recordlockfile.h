#pragma once

#include "data/storage/recordlocks.h"

#include <QSet>
#include <QString>

namespace tivelmar {

/// Record locks on an SQLite table file, kept as byte-range locks on a lock file beside it
/// ("X.DB" -> "X.DB.lck", made on demand and never deleted while in use).
///
/// Every holder opens the lock file itself and takes open-file-description locks (Linux
/// F_OFD_SETLK), so two holders in one program conflict as two programs do, and the operating
/// system drops a holder's locks when its file closes or its program dies:
/// - a record lock is a write lock on the one byte at offset = record key (keys are >= 1);
/// - a pending insert holds a read lock on byte 0;
/// - a table lock (maintenance) is a write lock on [0, end of file and beyond).
/// Other programs (a backup tool) that follow the same rules share the locks.
class RecordLockFile : public storage::RecordLocks {
public:
    /// Opens nothing yet: the lock file is opened (and made when missing) at the first lock.
    explicit RecordLockFile(const QString &tableFilePath);
    ~RecordLockFile() override;
    RecordLockFile(const RecordLockFile &) = delete;
    RecordLockFile &operator=(const RecordLockFile &) = delete;

    QString lockFilePath() const { return m_lockPath; }

    /// false when another holder has the record or the table. Throws EDBEngineError when the
    /// lock file cannot be opened or made (a folder that may not be written).
    bool tryLockRecord(qint64 key) override;
    void unlockRecord(qint64 key) override;
    bool tryLockInsert() override;
    void unlockInsert() override;
    bool tryLockTable() override;
    void unlockTable() override;

private:
    void ensureOpen();
    bool trySet(short type, qint64 start, qint64 length);
    void clear(qint64 start, qint64 length);

    QString m_lockPath;
    int m_fd = -1;
    QSet<qint64> m_records;
    bool m_insert = false;
    bool m_table = false;
};

} // namespace tivelmar
