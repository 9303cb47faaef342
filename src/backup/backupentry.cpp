/*
 * Answers questions about a backup from the table list its entry already carries, without touching
 * the disk, and converts backup kinds to their manifest words and back.
 */
#include "backup/backupentry.h"

namespace tivelmar {

const BackupTable *BackupEntry::table(const QString &fileName) const
{
    for (const BackupTable &t : tables)
        if (t.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

qint64 BackupEntry::rows(const QString &fileName) const
{
    const BackupTable *t = table(fileName);
    // Tells a missing table (-1) from an empty one (0).
    return t ? t->rows : -1;
}

qint64 BackupEntry::bytes() const
{
    qint64 total = 0;
    for (const BackupTable &t : tables)
        total += t.bytes;
    return total;
}

namespace backupkinds {

QString name(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Automatic:
        return QStringLiteral("automatic");
    case BackupKind::Manual:
        return QStringLiteral("manual");
    case BackupKind::BeforeRestore:
        return QStringLiteral("before-restore");
    }
    return {};
}

std::optional<BackupKind> fromName(const QString &name)
{
    // Going through name() keeps both directions in step; a kind left out of this list makes
    // BackupStore::read() reject its manifests.
    for (BackupKind kind : {BackupKind::Automatic, BackupKind::Manual, BackupKind::BeforeRestore})
        if (backupkinds::name(kind) == name)
            return kind;
    return std::nullopt;
}

} // namespace backupkinds
} // namespace tivelmar
