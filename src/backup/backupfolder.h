#pragma once

#include <QString>

namespace tivelmar::backupfolder {

/// The settings key that may point the backups elsewhere (another drive): "backup/folder" in the
/// program's settings (organisation and application "tivelmar", ~/.config/tivelmar/tivelmar.conf).
QString settingsKey();

/// Where the backups of a database go: the folder the setting names, else "Backups" beside the
/// database folder (the program's D:\Dirizazuvize\BancodeDados has D:\Dirizazuvize\Backups,
/// mapped as the engine maps the database folder).
QString location(const QString &databaseName);

/// The existing database folder of that name, or EBackupError saying where it was looked for.
QString databaseFolder(const QString &databaseName);

} // namespace tivelmar::backupfolder
