#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

namespace tivelmar {

struct TableSpec;

/// Where a backup reads the three tables from: one implementation per table engine. Each writes
/// one table, as it stands at one moment, into a new table file of the program's own format
/// (an SQLite database holding that table), which the backup then checks and counts.
class TableSnapshotSource {
public:
    virtual ~TableSnapshotSource() = default;

    /// What the backup is taken of, for messages ("the database folder /srv/...").
    virtual QString describe() const = 0;
    /// Called by a backup before its first table and after its last, also when it fails: a
    /// source that reads every table as of one moment holds that moment in between. Throws
    /// EBackupError or EDBEngineError when the source cannot be reached.
    virtual void beginBackup() {}
    virtual void endBackup() noexcept {}
    /// Whether the table exists in the source; a missing table is left out of the backup.
    virtual bool hasTable(const TableSpec &spec) const = 0;
    /// Writes a consistent copy of the table into targetPath (which does not exist yet).
    /// Throws EBackupError on failure and EBackupStopped soon after stop is requested; what it
    /// left at targetPath is removed by the caller.
    virtual void snapshot(const TableSpec &spec, const QString &targetPath, std::stop_token stop) = 0;
    /// Copies the table as it is stored, byte for byte, without reading it: how a table that
    /// cannot be copied soundly is kept before a restore replaces it. Throws EBackupError.
    virtual void copyAsFound(const TableSpec &spec, const QString &targetPath) = 0;
    /// Whether a restore onto this source reads each value of a backup as its own column takes it
    /// (a server's), so that the backup reads its copies back the same way. A restore of table
    /// files copies the records as they are stored.
    virtual bool restoreReadsValues() const { return false; }
};

/// The snapshot source for the program's database of that name: the tables of the PostgreSQL
/// server when one is in use (DatabaseLocation::current()), else the SQLite table files of the
/// database folder. Throws EBackupError when the database folder does not exist, EDBEngineError
/// when the settings name a server in a way that is refused.
std::unique_ptr<TableSnapshotSource> snapshotSourceFor(const QString &databaseName);

/// The three table files of an SQLite database folder, copied with SQLite's online backup: a copy
/// shows the file as one committed state, even while another program writes to it.
class SqliteSnapshotSource : public TableSnapshotSource {
public:
    /// databaseFolder: the existing folder (already resolved); file names are matched without
    /// regard to case. pagesPerStep: how much is copied under one read lock; a writer waits at
    /// most that long.
    explicit SqliteSnapshotSource(QString databaseFolder, int pagesPerStep = 2048);

    QString describe() const override;
    bool hasTable(const TableSpec &spec) const override;
    void snapshot(const TableSpec &spec, const QString &targetPath, std::stop_token stop) override;
    void copyAsFound(const TableSpec &spec, const QString &targetPath) override;

    /// How a copy writes its target.
    enum class Target {
        Journaled, ///< every step a transaction of the target, as any write to a table file
        /// A new file that nothing reads before it is complete (a backup being made): written
        /// without a journal or a sync; the caller puts it on the disk before it publishes it.
        /// A copy cut short leaves a file that must be thrown away.
        Scratch,
    };

    /// Copies one SQLite file into another with the online backup (used by restore too, with
    /// pagesPerStep -1: the whole file in one step, in one transaction of the target).
    static void copyFile(const QString &sourcePath, const QString &targetPath, bool createTarget,
                         int pagesPerStep, std::stop_token stop = {}, Target target = Target::Journaled);

private:
    QString m_folder;
    int m_pagesPerStep;
};

} // namespace tivelmar
