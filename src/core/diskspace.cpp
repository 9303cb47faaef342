/*
 * Finds words for a failed write by asking the file system whether it is nearly full. Both
 * writeFailure() functions otherwise return the words they were given, while folderFailure() works
 * out its own reason and must be called before anything else changes errno. When the file system
 * cannot be queried, the disk counts as not full.
 */
#include "core/diskspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tivelmar::diskspace {

namespace {

// Less room than a page of a table file or a block of a report: nothing more fits.
constexpr unsigned long long nearlyNothing = 64 * 1024;

bool full(const struct statvfs &status)
{
    // f_bavail counts blocks of f_frsize bytes open to ordinary users: 15 blocks of 4096 bytes are
    // 61440 and count as full, 16 are 65536 and do not.
    return static_cast<unsigned long long>(status.f_bavail) * status.f_frsize < nearlyNothing;
}

QString answer(bool isFull, const QString &systemWords)
{
    return isFull ? QString::fromLatin1(fullDiskWords) : systemWords;
}

} // namespace

QString writeFailure(const QString &path, const QString &systemWords)
{
    // The file may be gone (an unfinished one is removed): its folder is on the same disk.
    QString existing = QFileInfo(path).absoluteFilePath();
    // Stops at the root, which is its own parent.
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    struct statvfs status {};
    return answer(::statvfs(QFile::encodeName(existing).constData(), &status) == 0 && full(status),
                  systemWords);
}

QString folderFailure(const QString &folder)
{
    // Saved first, because the file checks below can overwrite errno.
    const int failure = errno;
    const QString asked = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString existing = asked;
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    if (!QFileInfo(existing).isDir())
        return QStringLiteral("%1 is a file, not a folder").arg(existing);
    const QByteArray native = QFile::encodeName(existing);
    // Making an entry in a folder takes both the write and the search right.
    if (::access(native.constData(), W_OK | X_OK) != 0) {
        const QString words = QString::fromLocal8Bit(std::strerror(errno));
        // The folder is named only when it is a parent of the one asked for.
        return existing == asked ? words : QStringLiteral("%1: %2").arg(existing, words);
    }
    struct statvfs status {};
    if (::statvfs(native.constData(), &status) == 0 && full(status))
        return QString::fromLatin1(fullDiskWords);
    return QString::fromLocal8Bit(std::strerror(failure));
}

QString writeFailure(int fd, const QString &systemWords)
{
    struct statvfs status {};
    return answer(::fstatvfs(fd, &status) == 0 && full(status), systemWords);
}

} // namespace tivelmar::diskspace
