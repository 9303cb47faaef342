#pragma once

#include "storage/keptrow.h"
#include "storage/storagetable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace tivelmar::storage {

/// What every engine's table does alike, so that an engine writes only its quirks: the look-ups
/// of the columns and indexes its schema gave, the refusal of a field the table lacks, the
/// deleted records and their putting back over two hooks, and the SQL texts of the writes (an
/// insert, a conditional update, the look for the key after a missed one) over the engine's
/// comparison of a stored value with one read before.
class EngineTable : public Table {
public:
    QString tableName() const override { return m_tableName; }
    /// The table's name quoted for SQL.
    QString quotedTable() const { return m_quotedTable; }

    const QList<FileColumn> &columns() const override { return m_columns; }
    /// Matched exactly first, then without regard to case.
    const FileColumn *column(const QString &name) const override;
    std::optional<QStringList> indexColumns(const QString &indexName) const override;
    /// The column of that name, as column() finds it; throws EDBEngineError naming the field and
    /// the table when there is none.
    const FileColumn &requiredColumn(const QString &name) const;
    /// requiredColumn() of each: a field the table lacks is refused by name before any SQL names
    /// it (SQLite would read an unknown quoted name as a text of its own).
    void requireColumns(const QStringList &names) const;
    /// requireColumns() of the columns a read selects and orders by.
    void requireColumns(const ReadSpec &spec) const;
    /// A column's name as the table spells it (column() finds it); any other name as it is.
    QString spelledName(const QString &name) const;
    /// The name as the table spells it, quoted: a server matches quoted names by their letters'
    /// case, and SQLite folds the case of ASCII letters only.
    QString quoted(const QString &identifier) const override;

    /// The kept rows with their deletion times read from the ISO text they are kept as.
    QList<DeletedRecord> deletedRecords(const QStringList &columns) final;
    /// begin(), putBack(), alsoInside, commit(); a key putBack() did not put back is refused
    /// with why, and nothing changes.
    void undelete(qint64 key, const std::function<void()> &alsoInside) final;

protected:
    /// Names the table as its file or server spells it; quotedTable() follows.
    void setTableName(const QString &name);

    /// The record key as this engine's SQL names it.
    virtual QString quotedKey() const = 0;
    /// The engine's comparison of a stored column (quoted) with a value read before, one ? for
    /// the value: blank matches blank.
    virtual QString matchesRead(const QString &quotedColumn, const QVariant &read) const = 0;
    /// Appended to the check an update makes when it writes nothing (a lock of the row, as the
    /// update would take); nothing by default.
    virtual QString checkSuffix() const { return {}; }
    /// The kept records, oldest first, with the values of those columns (null where a kept
    /// record lacks one), as Table::deletedRecords describes them.
    virtual QList<keptrecords::KeptRow> keptRows(const QStringList &columns) = 0;
    /// Inside undelete()'s transaction: puts the kept record back under its key, unless a record
    /// has that key or none of that key is kept.
    virtual keptrecords::PutBack putBack(qint64 key) = 0;

    /// One write's SQL text and the values for its ?, in order.
    struct Statement {
        QString sql;
        QVariantList bound;
    };
    /// "INSERT INTO t DEFAULT VALUES", or "INSERT INTO t (a, b) VALUES (?, ?)" with the values.
    Statement insertStatement(const QStringList &columns, const QVariantList &values) const;
    /// The update of the record with that key of table (quoted, perhaps under a schema) when its
    /// expected columns still match: "UPDATE table SET a = ? WHERE key = ? AND <match>...". With
    /// no column to write, the check alone: "SELECT 1 FROM table WHERE ..." with checkSuffix().
    Statement updateStatement(const QString &table, qint64 key, const QStringList &columns,
                              const QVariantList &values, const QStringList &expectedColumns,
                              const QVariantList &expectedValues) const;
    /// Runs one statement; returns whether it wrote a record (check: whether it found one).
    using StatementRun = std::function<bool(const Statement &statement, bool check)>;
    /// Table::update as every engine makes it, through run: the update (or its check alone),
    /// then, when it missed, whether the key is still there (Changed) or not (Deleted).
    WriteOutcome conditionalUpdate(const QString &table, qint64 key, const QStringList &columns,
                                   const QVariantList &values, const QStringList &expectedColumns,
                                   const QVariantList &expectedValues, const StatementRun &run) const;

    /// The columns as cursors see them (never the record key), in the table's order.
    QList<FileColumn> m_columns;
    /// Each secondary index's name with its columns.
    QList<std::pair<QString, QStringList>> m_indexes;

private:
    QString m_tableName;
    QString m_quotedTable;
};

} // namespace tivelmar::storage
