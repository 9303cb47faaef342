/*
 * Clears interrupted work out of the backup folder, telling it by the folder's name or, under a
 * proper backup name, by the lack of any table file. Deleting a backup renames it first, so that
 * remove() knows it again.
 */
#include "backup/backupleftovers.h"

#include "backup/backupstore.h"

#include <QDir>

namespace tivelmar::backupleftovers {

namespace {

const QString partialSuffix = QStringLiteral(".partial");
const QString restorePrefix = QStringLiteral(".restore-");
const QString removingPrefix = QStringLiteral(".removing-");

bool holdsAtMostItsManifest(const QString &path)
{
    // Hidden and system entries count too, so a folder holding one is not taken for empty.
    const QStringList inside =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return inside.isEmpty() || inside == QStringList{BackupStore::manifestFileName()};
}

bool isLeftover(const QString &folder, const QString &name)
{
    // "2026-12-30_06-15-00.partial" qualifies, "notes.partial" does not.
    if (name.endsWith(partialSuffix))
        return BackupStore::isBackupName(name.chopped(partialSuffix.size()));
    if (name.startsWith(restorePrefix) || name.startsWith(removingPrefix))
        return true;
    return BackupStore::isBackupName(name) && holdsAtMostItsManifest(QDir(folder).filePath(name));
}

} // namespace

QString stagingTemplate()
{
    return restorePrefix + QStringLiteral("XXXXXX");
}

QStringList remove(const QString &folder)
{
    QStringList removed;
    // Hidden is needed because both prefixes start with a dot.
    const QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // A folder that could not be fully deleted goes unreported.
    for (const QString &name : names)
        if (isLeftover(folder, name) && QDir(QDir(folder).filePath(name)).removeRecursively())
            removed.append(name);
    return removed;
}

void removeBackup(const QString &folder, const QString &name)
{
    QDir dir(folder);
    const QString doomed = removingPrefix + name;
    // Once renamed, the folder fails isBackupName(), so list() skips it.
    if (dir.rename(name, doomed))
        QDir(dir.filePath(doomed)).removeRecursively();
    else
        QDir(dir.filePath(name)).removeRecursively();
}

} // namespace tivelmar::backupleftovers
