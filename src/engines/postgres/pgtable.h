#pragma once

#include "storage/enginetable.h"

#include <QList>
#include <QString>
#include <memory>

namespace tivelmar {

class PgEngine;

/// One table on the PostgreSQL server. Its record key is the column tivelmar_key (an identity
/// column, never reused), hidden from the columns a cursor sees; the other columns map to the
/// field kinds (double precision: Float, varchar(n): String, date: Date, ...). Read-only when the
/// session's user may not insert, update and delete in it, or the server only reads.
class PgTable : public storage::EngineTable {
public:
    /// Finds the table by name without regard to case (an exact match wins) and reads its columns,
    /// indexes and rights, all in one exchange with the server; throws EDBEngineError when there
    /// is no such table or it has no record key column.
    PgTable(std::shared_ptr<PgEngine> engine, const QString &name);

    QString location() const override;
    bool isReadOnly() const override { return m_readOnly; }

    std::unique_ptr<storage::RowReader> reader(const storage::ReadSpec &spec) override;
    /// Streams the rows from the server (COPY): one statement, one moment of the table.
    void scan(const QStringList &columns, const storage::StoredRowVisitor &visit) override;
    std::unique_ptr<storage::RowReader> snapshotReader(const storage::ReadSpec &spec) override;
    quint64 changeToken() override;

    std::unique_ptr<storage::Transaction> begin() override;
    bool sharesTransactionsWith(const storage::Table &other) const override;
    qint64 insert(const QStringList &columns, const QVariantList &values) override;
    storage::WriteOutcome update(qint64 key, const QStringList &columns, const QVariantList &values,
                                 const QStringList &expectedColumns,
                                 const QVariantList &expectedValues) override;
    storage::WriteOutcome remove(qint64 key) override;
    void serializeWrites(const QString &topic) override;
    qint64 highestKeyGiven() override;
    std::unique_ptr<storage::RecordLocks> recordLocks() override;

    PgEngine &engine() const { return *m_engine; }
    quint32 oid() const { return m_oid; }
    /// The collation for matching text without regard to case (Unicode-aware where the server has one).
    QString foldingCollation() const { return m_foldingCollation; }

    /// The name of the key column every table of the program has on the server.
    static QString keyColumn();
    /// A value read from the server as the cursor takes it ("raw as stored": dates as ISO text).
    static QVariant rawValue(const QVariant &fromServer);

protected:
    QString quotedKey() const override;
    /// IS NOT DISTINCT FROM: blank matches blank.
    QString matchesRead(const QString &quotedColumn, const QVariant &read) const override;
    /// FOR UPDATE: the check locks the row as the update would.
    QString checkSuffix() const override { return QStringLiteral(" FOR UPDATE"); }
    QList<keptrecords::KeptRow> keptRows(const QStringList &columns) override;
    keptrecords::PutBack putBack(qint64 key) override;

private:
    void requireTransaction(const char *operation) const;
    void requireWritable(qint64 key) const;

    std::shared_ptr<PgEngine> m_engine;
    quint32 m_oid = 0;
    bool m_readOnly = false;
    QString m_foldingCollation;
};

} // namespace tivelmar
