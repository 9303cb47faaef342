/*
 * Resolves column and index names against the schema an engine loaded into m_columns and
 * m_indexes, and builds the write statements from the spellings found there. Look-ups go through
 * column(), so a caller's letter case never reaches the SQL for a column the table has. The
 * statement builders only return text with its bound values; the engine executes them through the
 * callback given to conditionalUpdate(). Deleted records come from the engine's keptRows() and go
 * back through its putBack(), with the transaction held here. setTableName() has to run before an
 * insert is built, since that takes the quoted name from it.
 */
#include "storage/enginetable.h"

#include "core/errors.h"
#include "storage/filecolumn.h"

#include <QDateTime>

namespace tivelmar::storage {

const FileColumn *EngineTable::column(const QString &name) const
{
    // The exact pass must finish before the loose one: with columns "Name" and "NAME", asking for
    // "NAME" would otherwise give the first. The pointer returned points into m_columns, so it
    // holds only while that list is unchanged.
    for (const FileColumn &column : m_columns)
        if (column.name == name)
            return &column;
    for (const FileColumn &column : m_columns)
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

const FileColumn &EngineTable::requiredColumn(const QString &name) const
{
    if (const FileColumn *found = column(name))
        return *found;
    throw EDBEngineError(QStringLiteral("The field %1 does not exist in %2").arg(name, location()));
}

void EngineTable::requireColumns(const QStringList &names) const
{
    for (const QString &name : names)
        requiredColumn(name);
}

void EngineTable::requireColumns(const ReadSpec &spec) const
{
    requireColumns(spec.columns);
    requireColumns(spec.orderColumns);
}

std::optional<QStringList> EngineTable::indexColumns(const QString &indexName) const
{
    for (const auto &[name, columns] : m_indexes)
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            return columns;
    return std::nullopt;
}

void EngineTable::setTableName(const QString &name)
{
    m_tableName = name;
    // Both forms are set together so that the quoted name cannot fall behind the plain one.
    m_quotedTable = quoteIdentifier(name);
}

QList<DeletedRecord> EngineTable::deletedRecords(const QStringList &columns)
{
    QList<DeletedRecord> records;
    // The returned list lives until the loop ends, so each row's values can be moved out instead
    // of copied.
    for (keptrecords::KeptRow &row : keptRows(columns))
        records.append(
            {row.key, QDateTime::fromString(row.deletedAt, Qt::ISODateWithMs), std::move(row.values)});
    return records;
}

QString EngineTable::spelledName(const QString &name) const
{
    // A name that is not in m_columns, such as the record key, passes through unchanged instead of
    // being refused.
    const FileColumn *found = column(name);
    return found ? found->name : name;
}

QString EngineTable::quoted(const QString &identifier) const
{
    return quoteIdentifier(spelledName(identifier));
}

void EngineTable::undelete(qint64 key, const std::function<void()> &alsoInside)
{
    // The transaction opens before putBack(), so the record's return and alsoInside take effect
    // together. An exception from either one leaves before commit() is reached.
    const std::unique_ptr<Transaction> transaction = begin();
    switch (putBack(key)) {
    case keptrecords::PutBack::Done:
        break;
    case keptrecords::PutBack::InTable:
        throw EDBEngineError(QStringLiteral("The record %1 is in %2 already (put back before, or never "
                                            "deleted); nothing was changed")
                                 .arg(key)
                                 .arg(described()));
    case keptrecords::PutBack::NotKept:
        throw EDBEngineError(QStringLiteral("No deleted record %1 of %2 is kept (deleted records are kept "
                                            "%3 days); nothing was changed")
                                 .arg(key)
                                 .arg(described())
                                 .arg(deletedRecordDays));
    }
    if (alsoInside)
        alsoInside();
    transaction->commit();
}

EngineTable::Statement EngineTable::insertStatement(const QStringList &columns,
                                                    const QVariantList &values) const
{
    // An empty column list would give "() VALUES ()", which SQLite and PostgreSQL refuse, hence
    // the separate form.
    if (columns.isEmpty())
        return {QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_quotedTable), {}};
    QStringList names;
    for (const QString &name : columns)
        names.append(quoted(name));
    // The values are bound as they come, so they must match columns in number and order; nothing
    // here checks it.
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(m_quotedTable, names.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            values};
}

EngineTable::Statement EngineTable::updateStatement(const QString &table, qint64 key,
                                                    const QStringList &columns, const QVariantList &values,
                                                    const QStringList &expectedColumns,
                                                    const QVariantList &expectedValues) const
{
    Statement statement;
    QStringList matching{quotedKey() + QStringLiteral(" = ?")};
    // value(i) gives a null variant past the end of the list, so a missing expected value is
    // compared as a blank.
    for (qsizetype i = 0; i < expectedColumns.size(); ++i)
        matching.append(matchesRead(quoted(expectedColumns.at(i)), expectedValues.value(i)));
    const QString where = matching.join(QStringLiteral(" AND "));
    if (columns.isEmpty()) {
        statement.sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where) + checkSuffix();
    } else {
        QStringList assignments;
        for (const QString &name : columns)
            assignments.append(quoted(name) + QStringLiteral(" = ?"));
        statement.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(table, assignments.join(QStringLiteral(", ")), where);
        statement.bound = values;
    }
    // The bound values must follow the order of the ? marks: first those of SET, then the key,
    // then the expected ones. Writing a = 5 to key 7 while b was read as 3 binds 5, 7, 3.
    statement.bound.append(key);
    for (qsizetype i = 0; i < expectedColumns.size(); ++i)
        statement.bound.append(expectedValues.value(i));
    return statement;
}

WriteOutcome EngineTable::conditionalUpdate(const QString &table, qint64 key, const QStringList &columns,
                                            const QVariantList &values, const QStringList &expectedColumns,
                                            const QVariantList &expectedValues, const StatementRun &run) const
{
    // Nothing to write: the check alone.
    if (run(updateStatement(table, key, columns, values, expectedColumns, expectedValues), columns.isEmpty()))
        return WriteOutcome::Done;
    // A missed update has two possible causes, and a look for the key alone tells them apart: a
    // row found means that an expected value no longer matches, no row means that the record is
    // gone.
    const Statement exists{QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, quotedKey()), {key}};
    return run(exists, true) ? WriteOutcome::Changed : WriteOutcome::Deleted;
}

} // namespace tivelmar::storage
