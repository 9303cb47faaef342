#include "engines/sqlite/recordlockfile.h"

#include "core/errors.h"
#include "storage/filemodes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tivelmar {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens the lock file, making it with the mode its folder allows when it is missing.
int openLockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        const unsigned mode = filemodes::within(QFileInfo(path).path()).file;
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            ::fchmod(fd, mode);
        else if (errno == EEXIST) // made by another holder in the meantime
            fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    }
    return fd;
}

struct flock lockOf(short type, qint64 start, qint64 length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0; // required by open-file-description locks
    return lock;
}

} // namespace

RecordLockFile::RecordLockFile(const QString &tableFilePath)
    : m_lockPath(lockFilePathFor(tableFilePath))
{}

RecordLockFile::~RecordLockFile()
{
    // The operating system drops every lock of these descriptions.
    if (m_fd >= 0)
        ::close(m_fd);
    for (const int fd : std::as_const(m_earlierFds))
        ::close(fd);
}

QString RecordLockFile::lockFilePathFor(const QString &tableFilePath)
{
    const QString canonical = QFileInfo(tableFilePath).canonicalFilePath();
    return (canonical.isEmpty() ? tableFilePath : canonical) + QStringLiteral(".lck");
}

bool RecordLockFile::isReplaced() const
{
    struct stat open {};
    struct stat named {};
    if (::fstat(m_fd, &open) != 0)
        return true;
    if (::stat(QFile::encodeName(m_lockPath).constData(), &named) != 0)
        return true; // removed
    return open.st_dev != named.st_dev || open.st_ino != named.st_ino;
}

RecordLockFile::Range RecordLockFile::rangeOf(const Lock &lock)
{
    switch (lock.kind) {
    case Lock::Kind::Table:
        return {F_WRLCK, 0, 0};
    case Lock::Kind::Insert:
        return {F_RDLCK, 0, 1};
    case Lock::Kind::Record:
        break;
    }
    return {F_WRLCK, lock.key, 1};
}

void RecordLockFile::followReplacedFile()
{
    const int fd = openLockFile(m_lockPath);
    if (fd < 0)
        throw EDBEngineError(
            QStringLiteral("Cannot lock records: the lock file %1 was removed and cannot be made again (%2)")
                .arg(m_lockPath, systemError()));
    // The earlier file keeps this holder's locks until the same are held in the new one.
    m_earlierFds.append(m_fd);
    m_fd = fd;
    QStringList lost;
    for (const Lock &held : heldLocks()) {
        const Range range = rangeOf(held);
        struct flock lock = lockOf(range.type, range.start, range.length);
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
            continue;
        m_lostRanges.append(range);
        lost.append(range.length == 0  ? QStringLiteral("the whole table")
                    : range.start == 0 ? QStringLiteral("a new record")
                                       : QStringLiteral("the record with key %1").arg(range.start));
    }
    if (!lost.isEmpty()) {
        m_lost =
            QStringLiteral("The lock file %1 was removed or replaced while this program held locks in it, "
                           "and another program now holds %2 in the new one; no new record can be "
                           "edited here until that is let go")
                .arg(m_lockPath, lost.join(QStringLiteral(", ")));
        throw EDBEngineError(m_lost);
    }
}

void RecordLockFile::ensureOpen()
{
    if (m_fd < 0) {
        m_fd = openLockFile(m_lockPath);
        if (m_fd < 0)
            throw EDBEngineError(
                QStringLiteral("Cannot lock records: the lock file %1 cannot be opened or made (%2)")
                    .arg(m_lockPath, systemError()));
        return;
    }
    if (isReplaced())
        followReplacedFile();
}

void RecordLockFile::keepUp()
{
    if (m_fd >= 0 && isReplaced())
        followReplacedFile();
}

void RecordLockFile::refuseWhileLocksAreLost() const
{
    if (!m_lost.isEmpty())
        throw EDBEngineError(m_lost);
}

bool RecordLockFile::heldByOthersInEarlierFiles(const Range &range)
{
    bool held = false;
    for (auto it = m_earlierFds.begin(); it != m_earlierFds.end();) {
        struct flock probe = lockOf(range.type, range.start, range.length);
        if (::fcntl(*it, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
            held = true;
        // A file in which nobody else locks anything any more is let go, with this holder's locks.
        struct flock anything = lockOf(F_WRLCK, 0, 0);
        if (::fcntl(*it, F_OFD_GETLK, &anything) == 0 && anything.l_type == F_UNLCK) {
            ::close(*it);
            it = m_earlierFds.erase(it);
        } else {
            ++it;
        }
    }
    return held;
}

bool RecordLockFile::trySet(const Range &range)
{
    ensureOpen();
    refuseWhileLocksAreLost();
    if (heldByOthersInEarlierFiles(range))
        return false;
    struct flock lock = lockOf(range.type, range.start, range.length);
    if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EDBEngineError(
        QStringLiteral("Cannot lock records in the lock file %1 (%2)").arg(m_lockPath, systemError()));
}

void RecordLockFile::clear(qint64 start, qint64 length)
{
    if (m_fd < 0)
        return;
    // Letting go never fails; a replaced file is followed with what is still held.
    if (isReplaced()) {
        try {
            followReplacedFile();
        } catch (const EDBEngineError &) {
            // told at the next lock
        }
    }
    const auto unlock = [start, length](int fd) {
        struct flock lock = lockOf(F_UNLCK, start, length);
        ::fcntl(fd, F_OFD_SETLK, &lock);
    };
    unlock(m_fd);
    for (const int fd : std::as_const(m_earlierFds))
        unlock(fd);
    m_lostRanges.removeIf([start, length](const Range &range) {
        return length == 0 || (range.start == start && range.length == length);
    });
    if (m_lostRanges.isEmpty())
        m_lost.clear();
}

bool RecordLockFile::take(const Lock &lock)
{
    // Locks of one description never conflict with each other: the holder's own record and insert
    // locks are kept from its table lock before (RecordLockHolder), as the other holders' are here.
    return trySet(rangeOf(lock));
}

void RecordLockFile::release(const Lock &lock)
{
    // A table lock of this holder covers the record and insert bytes too; leave them to its release.
    const Range range = rangeOf(lock);
    if (lock.kind == Lock::Kind::Table || !holdsTable())
        clear(range.start, range.length);
}

} // namespace tivelmar
