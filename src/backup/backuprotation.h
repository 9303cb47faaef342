#pragma once

#include "backup/backupentry.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace tivelmar::backuprotation {

/// How many of each are kept: every backup of the last `recentHours` hours, and besides them the
/// newest backup of each of the last `daily` days that have one, of each of the last `weekly` weeks
/// (ISO weeks, Monday to Sunday) and of the last `monthly` calendar months, by the local time a
/// backup was taken.
struct Policy {
    int recentHours = 24;
    int daily = 7;
    int weekly = 4;
    int monthly = 12;
};

/// What the rotation does with a folder's backups.
struct Verdict {
    QStringList expired;    ///< to delete, oldest first
    QStringList datedAhead; ///< taken after now (a clock set wrong, then or now): always kept
};

/// Judges complete backups (in any order) at the time now. Never let go: backups made before a
/// restore, the backup named keep (the one just made), the newest backup not dated ahead, and
/// those dated ahead of now, which take no day, week or month from the others.
Verdict judge(const QList<BackupEntry> &entries, const QDateTime &now, const QString &keep = {},
              const Policy &policy = {});

} // namespace tivelmar::backuprotation
