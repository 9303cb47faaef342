/*
 * Sorts out what is wrong with a table file by looking from the outside in. checkEntry asks only
 * what the path leads to, checkHeader reads the first 100 bytes and the file's size, and the
 * journal functions look at the "-journal" file beside it. Nothing is kept between calls.
 * checkEntry belongs before checkHeader, because opening a FIFO for reading blocks until some
 * program opens it for writing.
 */
#include "engines/sqlite/tablefilecheck.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tivelmar::tablefilecheck {

namespace {

// The casts to quint8 matter: char may be signed, and a byte of 0x80 or more would spread its sign
// bit over the result. Bytes 0x10 0x00 give 4096. The caller makes sure that at + 1 is inside the
// array.
quint16 bigEndian16(const QByteArray &bytes, int at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

quint16 littleEndian16(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

// A Paradox table starts with its record size, header size (a multiple of 2 KiB) and file type.
bool looksLikeParadox(const QByteArray &head, qint64 size)
{
    if (head.size() < 6)
        return false;
    const quint16 recordSize = littleEndian16(head, 0);
    const quint16 headerSize = littleEndian16(head, 2);
    const quint8 fileType = quint8(head.at(4));
    // Several weak signs are taken together, as there is no magic number to compare here. Header
    // bytes 0x00 0x08 read as 0x0800, one 2 KiB block, and the file must be at least that long.
    return recordSize > 0 && headerSize >= 0x800 && headerSize % 0x800 == 0 &&
           (fileType == 0 || fileType == 2) && size >= headerSize;
}

} // namespace

void checkEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0)
        throw EDBEngineError(QStringLiteral("The table file %1 does not exist").arg(path));
    // For anything but a link the entry is its own target, so a second call is made for links
    // only. Using lstat first is what lets a broken link be told from a missing file.
    struct stat target = entry;
    if (S_ISLNK(entry.st_mode) && ::stat(name.constData(), &target) != 0)
        throw EDBEngineError(
            QStringLiteral("The table file %1 is a broken link: what it points to does not exist").arg(path));
    if (S_ISDIR(target.st_mode))
        throw EDBEngineError(QStringLiteral("The table file %1 is a folder, not a file").arg(path));
    if (S_ISFIFO(target.st_mode))
        throw EDBEngineError(
            QStringLiteral("The table file %1 is a FIFO (a named pipe), not a file").arg(path));
    if (!S_ISREG(target.st_mode))
        throw EDBEngineError(QStringLiteral("The table file %1 is a device or socket, not a file").arg(path));
}

void checkHeader(const QString &path)
{
    // Plain system calls: this runs at every open of a table file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EDBEngineError(QStringLiteral("Cannot read the table file %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat status {};
    QByteArray head(100, '\0');
    const bool statted = ::fstat(fd, &status) == 0;
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    // Kept before close, which may set errno itself.
    const int readError = errno;
    ::close(fd);
    if (!statted || got < 0)
        throw EDBEngineError(QStringLiteral("Cannot read the table file %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(readError))));
    // A file shorter than 100 bytes gives a short read, not an error; the array must shrink to
    // what was read, or its zero padding would pass for file content.
    head.truncate(got);
    const qint64 size = status.st_size;
    // SQLite would take an empty file for a new database without tables, so it has to be refused
    // here.
    if (size == 0)
        throw EDBEngineError(QStringLiteral("The table file %1 is empty: it holds no table").arg(path));
    // The length is given because the closing zero byte is part of the signature; without it the
    // array would end before that byte.
    static const QByteArray magic("SQLite format 3\0", 16);
    if (!head.startsWith(magic)) {
        if (looksLikeParadox(head, size))
            throw EDBEngineError(
                QStringLiteral("The table file %1 is a legacy Paradox table, not an SQLite table file")
                    .arg(path));
        throw EDBEngineError(QStringLiteral("The table file %1 is not an SQLite table file").arg(path));
    }
    // Must come before the reads at offsets 16 to 23, which need those bytes to be there.
    if (head.size() < 100)
        throw EDBEngineError(QStringLiteral("The table file %1 is damaged: it is cut short").arg(path));
    // The field has 16 bits, so 65536 does not fit and is stored as 1. Bytes 0x10 0x00 mean 4096,
    // bytes 0x00 0x01 mean 65536.
    const quint32 pageSize = bigEndian16(head, 16) == 1 ? 65536u : bigEndian16(head, 16);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999
    // is not.
    const bool pageSizeSound = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    // Bytes 21 to 23 are fixed by the format; anything else means the header was overwritten.
    const bool fractionsSound =
        quint8(head.at(21)) == 64 && quint8(head.at(22)) == 32 && quint8(head.at(23)) == 32;
    if (!pageSizeSound || !fractionsSound)
        throw EDBEngineError(
            QStringLiteral("The table file %1 is damaged: its header is not sound").arg(path));
    // With pages of 4096 bytes, 12288 bytes are three pages and pass; 10000 bytes leave 1808 over
    // and are refused.
    if (size % pageSize != 0)
        throw EDBEngineError(
            QStringLiteral("The table file %1 is damaged: its size is not a whole number of pages")
                .arg(path));
}

bool hasPendingJournal(const QString &path)
{
    QFile journal(path + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::ReadOnly))
        return false;
    // A journal whose header still has its magic number holds a change that was never finished;
    // a zeroed or empty one is only left over.
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    // A journal of fewer than 8 bytes gives a shorter array, which compares unequal and so counts
    // as not pending.
    return journal.read(8) == magic;
}

void checkNoPendingJournal(const QString &path)
{
    if (!hasPendingJournal(path))
        return;
    const QString journal = path + QStringLiteral("-journal");
    throw EDBEngineError(
        QStringLiteral("The table file %1 may only be read and has an unfinished change pending in its "
                       "rollback journal %2: it cannot be read until a program that may write it opens it "
                       "and rolls the change back")
            .arg(path, journal));
}

} // namespace tivelmar::tablefilecheck
