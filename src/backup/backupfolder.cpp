/*
 * Finds the two folders a backup works between. The backup folder comes from the settings or else
 * from the database folder's parent, and is returned whether or not it exists; the database folder
 * must exist, or EBackupError is thrown.
 */
#include "backup/backupfolder.h"

#include "backup/backuperror.h"
#include "storage/databasefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tivelmar::backupfolder {

QString settingsKey()
{
    return QStringLiteral("backup/folder");
}

QString location(const QString &databaseName)
{
    const QSettings settings(QStringLiteral("tivelmar"), QStringLiteral("tivelmar"));
    const QString configured = settings.value(settingsKey()).toString().trimmed();
    // Trimmed first, so a setting of blanks alone counts as unset.
    if (!configured.isEmpty())
        return databasefolder::mappedPath(configured);
    // Falling back to the mapped path still gives a parent when the database folder is gone.
    const QString database =
        databasefolder::resolve(databaseName).value_or(databasefolder::mappedPath(databaseName));
    const QString parent = QFileInfo(database).dir().path();
    // Beside the database folder, matched without regard to case like the folder itself.
    return databasefolder::findEntry(parent, QStringLiteral("Backups"))
        .value_or(QDir(parent).filePath(QStringLiteral("Backups")));
}

QString databaseFolder(const QString &databaseName)
{
    const std::optional<QString> folder = databasefolder::resolve(databaseName);
    if (!folder)
        throw EBackupError(QStringLiteral("The database folder %1 does not exist (looked for %2)")
                               .arg(databaseName, databasefolder::mappedPath(databaseName)));
    return *folder;
}

} // namespace tivelmar::backupfolder
