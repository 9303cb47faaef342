#include "data/sqlite/recordlockfile.h"

#include "core/errors.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tivelmar {

RecordLockFile::RecordLockFile(const QString &tableFilePath)
    : m_lockPath(tableFilePath + QStringLiteral(".lck"))
{}

RecordLockFile::~RecordLockFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // the operating system drops every lock of this description
}

void RecordLockFile::ensureOpen()
{
    if (m_fd >= 0)
        return;
    const QByteArray path = QFile::encodeName(m_lockPath);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw EDBEngineError(
            QStringLiteral("Cannot lock records: the lock file %1 cannot be opened or made (%2)")
                .arg(m_lockPath, QString::fromLocal8Bit(std::strerror(errno))));
}

bool RecordLockFile::trySet(short type, qint64 start, qint64 length)
{
    ensureOpen();
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0; // required by open-file-description locks
    if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EDBEngineError(QStringLiteral("Cannot lock records in the lock file %1 (%2)")
                             .arg(m_lockPath, QString::fromLocal8Bit(std::strerror(errno))));
}

void RecordLockFile::clear(qint64 start, qint64 length)
{
    if (m_fd < 0)
        return;
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0;
    ::fcntl(m_fd, F_OFD_SETLK, &lock);
}

bool RecordLockFile::tryLockRecord(qint64 key)
{
    if (key < 1)
        throw EDBEngineError(QStringLiteral("Cannot lock the record with key %1: keys start at 1").arg(key));
    if (m_records.contains(key))
        return true;
    if (!trySet(F_WRLCK, key, 1))
        return false;
    m_records.insert(key);
    return true;
}

void RecordLockFile::unlockRecord(qint64 key)
{
    if (!m_records.remove(key))
        return;
    // A table lock of this holder covers the byte too; leave it to unlockTable.
    if (!m_table)
        clear(key, 1);
}

bool RecordLockFile::tryLockInsert()
{
    if (m_insert)
        return true;
    if (!trySet(F_RDLCK, 0, 1))
        return false;
    m_insert = true;
    return true;
}

void RecordLockFile::unlockInsert()
{
    if (!m_insert)
        return;
    m_insert = false;
    if (!m_table)
        clear(0, 1);
}

bool RecordLockFile::tryLockTable()
{
    if (m_table)
        return true;
    // Locks of one description never conflict with each other: refuse while this holder itself
    // edits or inserts, so that the table lock means "nobody is changing records".
    if (!m_records.isEmpty() || m_insert)
        return false;
    if (!trySet(F_WRLCK, 0, 0))
        return false;
    m_table = true;
    return true;
}

void RecordLockFile::unlockTable()
{
    if (!m_table)
        return;
    m_table = false;
    clear(0, 0);
}

} // namespace tivelmar
