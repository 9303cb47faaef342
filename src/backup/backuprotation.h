#pragma once

#include "backup/backupentry.h"

#include <QList>
#include <QStringList>

namespace tivelmar::backuprotation {

/// How many of each are kept: the newest backup of each of the last `daily` days that have one,
/// of each of the last `weekly` weeks (ISO weeks, Monday to Sunday) and of the last `monthly`
/// calendar months, by the local time a backup was taken.
struct Policy {
    int daily = 7;
    int weekly = 4;
    int monthly = 12;
};

/// The names of the backups the policy lets go. Backups made before a restore are never among
/// them, nor is the newest backup of all. entries: complete backups only, in any order.
QStringList expired(const QList<BackupEntry> &entries, const Policy &policy = {});

} // namespace tivelmar::backuprotation
