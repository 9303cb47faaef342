#pragma once

#include "backup/backupentry.h"
#include "backup/backuprotation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tivelmar {

class BackupFolderLock;
class TableSnapshotSource;
struct TableSpec;

/// A backup folder: one subfolder per backup, named by the local date and time it was taken
/// ("2026-12-30_06-15-00"), holding the three table files and a manifest ("backup.json") with
/// their row counts, sizes and checksums. A backup is written under a temporary name
/// ("<name>.partial"), checked, and renamed only when complete: a folder without the final name
/// or manifest is never listed, rotated or restored. Not safe for use by several threads at once;
/// several programs may share a folder (a lock file keeps their writes apart). What is written
/// is private to its owner (see filemodes).
class BackupStore {
public:
    using Clock = std::function<QDateTime()>;
    /// Called after each table is copied and checked (file name), for progress reports.
    using Progress = std::function<void(const QString &fileName)>;

    /// clock: the time a backup is stamped with (the system clock when empty).
    explicit BackupStore(QString folder, Clock clock = {});

    const QString &folder() const { return m_folder; }
    QDateTime now() const;

    /// The complete backups, oldest first. A missing folder lists nothing.
    QList<BackupEntry> list() const;
    /// A backup by its name in this folder, or by the path of a backup folder anywhere.
    std::optional<BackupEntry> find(const QString &nameOrPath) const;

    /// Takes a backup of the source's tables now and returns it. A backup of kind BeforeRestore
    /// keeps a table that cannot be copied or checked soundly as it is found, marked damaged. Throws
    /// EBackupError when the folder cannot be written or a table cannot be copied or fails its check,
    /// EBackupBusy when another program is writing a backup here, EBackupStopped when stop is requested; in
    /// every such case nothing of the new backup is left behind.
    BackupEntry make(TableSnapshotSource &source, BackupKind kind, std::stop_token stop = {},
                     const Progress &progress = {});

    /// Holds the folder's lock (making the folder when missing) until the last copy of the
    /// returned handle goes; make, rotate and a restore hold it meanwhile without taking it again.
    /// The first hold removes the leftovers of operations that died. Throws EBackupBusy while
    /// another program holds it, EBackupError when the folder cannot be made or written.
    std::shared_ptr<BackupFolderLock> hold();

    /// Deletes the backups the policy lets go at now(), never the one named keep (the backup
    /// just made); says which were let go and which are dated after now.
    backuprotation::Verdict rotate(const QString &keep = {}, const backuprotation::Policy &policy = {});

    /// Throws EBackupError saying what is wrong unless the backup holds every table, each with the
    /// checksum, size and row count of its manifest, and each passes SQLite's integrity check
    /// (quick: every page and record, not index against table, which a restore builds anew).
    /// A file's checksum and its check read it side by side, sharing the disk's cache.
    static void verify(const BackupEntry &entry, std::stop_token stop = {}, bool quick = false);

    static QString manifestFileName();
    /// A backup folder's name: "2026-12-30_06-15-00", with "_2" and on for a second one that second.
    static bool isBackupName(const QString &name);

private:
    static std::optional<BackupEntry> read(const QString &path);
    static BackupTable copyAndCheck(TableSnapshotSource &source, const TableSpec &spec, const QString &target,
                                    std::stop_token stop, bool keepAsFound);
    QString freeName(const QDateTime &taken) const;

    QString m_folder;
    Clock m_clock;
    std::weak_ptr<BackupFolderLock> m_held;
};

} // namespace tivelmar
