/*
 * Creates files and folders and sets their permission bits from those of the folder they sit in.
 * The makers and the restrict functions ask within() for the modes, and it reads the parent's bits
 * from disk at that moment, so a parent must have its final mode before its children get theirs.
 * keepPrivate() is the exception: its file is 0600 whatever the folder allows.
 */
#include "storage/filemodes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tivelmar::filemodes {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

std::optional<unsigned> modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0)
        return std::nullopt;
    return unsigned(info.st_mode);
}

// The folder keeps its setgid bit: what is made in it goes on belonging to the shared group.
void setFolderMode(const QString &path, unsigned mode)
{
    const std::optional<unsigned> now = modeOf(path);
    ::chmod(native(path).constData(), mode | (now.value_or(0) & S_ISGID));
}

bool makeOne(const QString &path, const Modes &modes)
{
    // A folder that appeared since the caller's check counts as made and keeps the mode it has.
    if (::mkdir(native(path).constData(), modes.folder) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    // mkdir's mode is cut by the umask: under 022, 0770 would come out as 0750.
    setFolderMode(path, modes.folder);
    return true;
}

} // namespace

Modes within(const QString &folder)
{
    const std::optional<unsigned> mode = modeOf(folder);
    // A parent of 2770 has the group write bit and gives 0770 and 0660; one of 0750 gives 0700 and
    // 0600.
    if (mode && (*mode & S_IWGRP))
        return {0770, 0660};
    return {};
}

bool makeFolder(const QString &path)
{
    // Without a trailing slash, path() below names the real parent: for "a/b/" it would give "a/b"
    // again.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // The root is its own parent, which ends the recursion.
    if (parent == clean || !makeFolder(parent))
        return false;
    return makeOne(clean, within(parent));
}

bool makeFile(const QString &path)
{
    const unsigned mode = within(QFileInfo(path).path()).file;
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    ::fchmod(fd, mode);
    ::close(fd);
    return true;
}

void restrict(const QString &path)
{
    ::chmod(native(path).constData(), within(QFileInfo(path).path()).file);
}

void restrictTree(const QString &folder)
{
    setFolderMode(folder, within(QFileInfo(folder).path()).folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        // chmod follows links, so it would change a target that may lie outside the tree.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            setFolderMode(entry.filePath(), within(entry.path()).folder);
        else
            restrict(entry.filePath());
    }
}

bool keepPrivate(const QString &path)
{
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        if (!makeFolder(QFileInfo(folder).path()))
            return false;
        if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // No O_TRUNC: an existing file keeps its contents and only its mode changes.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

} // namespace tivelmar::filemodes
