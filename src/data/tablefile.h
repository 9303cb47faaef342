#pragma once

#include "data/filecolumn.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSqlQuery;

namespace tivelmar {

/// One open table file: an SQLite database holding one table, on its own connection. Shared by
/// every cursor on the file (through EngineSession); the connection closes with the object.
/// Errors are EDBEngineError without a cursor name (the cursor puts its name in front).
class TableFile {
public:
    /// Checks the file's header, then opens it (read-only when its permission bits forbid
    /// writing) and reads its schema. An empty, foreign or damaged file is refused before SQLite
    /// writes anything to it. busyTimeoutMs: how long to wait for another program's lock.
    static std::unique_ptr<TableFile> open(const QString &path, int busyTimeoutMs);
    /// Throws EDBEngineError naming the file and saying what it is, unless it starts like a
    /// sound SQLite database.
    static void checkHeader(const QString &path);

    ~TableFile();
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    QString path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    QString tableName() const { return m_tableName; }
    /// The table's name, quoted for SQL.
    QString quotedTable() const { return quoteIdentifier(m_tableName); }
    const QList<FileColumn> &columns() const { return m_columns; }
    /// The column of that name, matched without regard to case (an exact match wins).
    const FileColumn *column(const QString &name) const;
    /// The columns of an index of the table, matched by name without regard to case;
    /// std::nullopt when the table has no such index.
    std::optional<QStringList> indexColumns(const QString &indexName) const;

    QSqlDatabase database() const;

    /// Counts writes made through this object (every cursor of this program on the file).
    quint64 localChanges() const { return m_localChanges; }
    void noteLocalChange() { ++m_localChanges; }
    /// SQLite's data version: changes when another connection commits to the file. Asked of the
    /// file once per turn of the event loop (each user action, each timer tick): asking takes a
    /// read lock and a read of the file header, too dear to do on every step of a long walk.
    qint64 dataVersion();

    /// BEGIN IMMEDIATE ... COMMIT, waiting for other programs' locks up to the busy timeout.
    void begin();
    void commit();
    /// Never throws; a failed rollback leaves SQLite to roll back when the connection closes.
    void rollback() noexcept;

    /// A plain-words description of an SQLite failure on this file.
    QString describe(const QSqlError &error) const;
    /// Throws EDBEngineError "<doing>: <describe(error)>".
    [[noreturn]] void fail(const QString &doing, const QSqlError &error) const;

private:
    TableFile(const QString &path, bool readOnly);
    void connect(int busyTimeoutMs);
    void readSchema();

    QString m_path;
    QString m_connectionName;
    bool m_readOnly = false;
    QString m_tableName;
    QList<FileColumn> m_columns;
    QList<std::pair<QString, QStringList>> m_indexes;
    quint64 m_localChanges = 0;
    std::unique_ptr<QSqlQuery> m_dataVersionQuery;
    std::optional<qint64> m_versionThisTurn;
    std::unique_ptr<QObject> m_turnContext; // drops a pending reset if this object goes first
};

} // namespace tivelmar
