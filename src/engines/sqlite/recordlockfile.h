#pragma once

#include "storage/recordlockholder.h"

#include <QList>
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
///
/// A lock file removed or replaced while in use is noticed at the next lock or unlock (the open
/// file is no longer the one at the path): the holder makes it again and takes the locks it holds
/// on the new file. The file it had stays open to it for as long as other holders keep locks in
/// it, and a new lock is refused while another holder has the same byte in either file. A lock
/// the holder cannot take again (another holder took it in the new file meanwhile) is reported by
/// EDBEngineError, and every new lock is refused the same way until that lock is let go.
class RecordLockFile : public storage::RecordLockHolder {
public:
    /// Opens nothing yet: the lock file is opened (and made when missing) at the first lock.
    /// tableFilePath: the table file, through any links it has: every holder of one file locks
    /// the same lock file, whatever path it names the table by.
    explicit RecordLockFile(const QString &tableFilePath);
    ~RecordLockFile() override;
    RecordLockFile(const RecordLockFile &) = delete;
    RecordLockFile &operator=(const RecordLockFile &) = delete;

    QString lockFilePath() const { return m_lockPath; }
    /// The lock file the programs lock for the table file at that path.
    static QString lockFilePathFor(const QString &tableFilePath);

    QString lockFile() const override { return m_lockPath; }
    void keepUp() override;

protected:
    /// The takes throw EDBEngineError when the lock file cannot be opened or made (a folder that
    /// may not be written), or when a lock held could not be taken again in a lock file made anew.
    bool take(const Lock &lock) override;
    void release(const Lock &lock) override;

private:
    struct Range {
        short type;
        qint64 start;
        qint64 length;
    };

    void ensureOpen();
    void followReplacedFile();
    bool isReplaced() const;
    static Range rangeOf(const Lock &lock);
    void refuseWhileLocksAreLost() const;
    bool heldByOthersInEarlierFiles(const Range &range);
    bool trySet(const Range &range);
    void clear(qint64 start, qint64 length);

    QString m_lockPath;
    int m_fd = -1;
    QList<int> m_earlierFds;   // files replaced while in use, while others still lock in them
    QList<Range> m_lostRanges; // held, but not taken again in a file made anew
    QString m_lost;            // why, for the refusals until they are let go
};

} // namespace tivelmar
