#pragma once

#include "backup/tablesnapshot.h"
#include "storage/serverconnection.h"

#include <QHash>
#include <memory>

namespace tivelmar {

class PgConnection;

/// The program's three tables on a PostgreSQL server, read for a backup in one read-only
/// REPEATABLE READ transaction (from beginBackup to endBackup): every table shows the same
/// moment, whatever other desks commit meanwhile, and nobody waits for the backup. Each table is
/// written into a table file exactly as 'tivelmar-db init' makes it, every record with its key
/// and the file's key counter set past the highest key the server has given. Rows stream from
/// the server (COPY) and go to the file a batch at a time, so memory stays small for any table size.
class PgSnapshotSource : public TableSnapshotSource {
public:
    /// Connects at beginBackup. rowsPerBatch: how many rows go to the file at a time.
    explicit PgSnapshotSource(ServerConnection server, int rowsPerBatch = 1000);
    ~PgSnapshotSource() override;

    QString describe() const override;
    void beginBackup() override;
    void endBackup() noexcept override;
    /// Between beginBackup and endBackup: whether the table is there in the snapshot.
    bool hasTable(const TableSpec &spec) const override;
    void snapshot(const TableSpec &spec, const QString &targetPath, std::stop_token stop) override;
    /// A table on a server has no file to keep as it is found: throws EBackupError.
    void copyAsFound(const TableSpec &spec, const QString &targetPath) override;
    bool restoreReadsValues() const override { return true; }

    /// The name of the sequence that gives the table's record keys (quoted by the server), for
    /// statements on connection.
    static QString keySequence(PgConnection &connection, const QString &serverTable);
    /// The highest record key the server has given in that table, also to records deleted since
    /// (the key sequence when the user may read it, else the highest key there is; 0 for none).
    static qint64 highestKeyGiven(PgConnection &connection, const QString &serverTable);

private:
    // The server's spelling of each program column of the table (matched without regard to case).
    QStringList serverColumns(const TableSpec &spec, quint32 oid);

    ServerConnection m_server;
    int m_rowsPerBatch;
    std::unique_ptr<PgConnection> m_connection;
    bool m_inTransaction = false;
    struct ServerTable {
        quint32 oid = 0;
        QString name;
    };
    QHash<QString, ServerTable> m_tables; // by lower-case name, as the snapshot has them
};

} // namespace tivelmar
