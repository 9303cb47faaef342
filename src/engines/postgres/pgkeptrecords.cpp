/*
 * Moves records between a table and tivelmar_deleted, where each is kept as JSON under its table's
 * name and key. removeAndKeep() and putBack() work in opposite directions, each with a single
 * statement that deletes on one side and inserts on the other, so a record is not lost between
 * them. read() and replace() hand one table's kept records out and in as column values. The age
 * test of within() serves the purge, the reading and the putting back alike.
 */
#include "engines/postgres/pgkeptrecords.h"

#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgresult.h"
#include "engines/postgres/pgtable.h"
#include "storage/deletedrecord.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace tivelmar::pgkeptrecords {

namespace {

const QString kept = QStringLiteral("tivelmar_deleted");
// When a record was deleted, as the engines hand it over (ISO, UTC, milliseconds).
const QString deletedAtText =
    QStringLiteral("to_char(deleted_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')");

QString keyColumn()
{
    return quoteIdentifier(PgTable::keyColumn());
}

// now() is the start of the server's transaction, so the answer does not shift while one runs. A
// record exactly as old as the limit still counts as kept.
QString within()
{
    return QStringLiteral("deleted_at >= now() - make_interval(days => %1)").arg(storage::deletedRecordDays);
}

// to_regclass gives null for an unknown name instead of an error, which inside a transaction would
// make the server refuse the statements after it.
bool exists(PgConnection &server)
{
    PgResult query = server.execOnce(QStringLiteral("SELECT to_regclass('tivelmar_deleted') IS NOT NULL"), {},
                                     QStringLiteral("Cannot look for the deleted records on the server"));
    return query.next() && query.value(0).toBool();
}

// A value of a table file as the kept record's JSON holds it; what does not fit its field is
// left blank.
QJsonValue jsonOf(const QVariant &stored, const ColumnSpec &column)
{
    if (stored.isNull())
        return QJsonValue::Null;
    switch (column.kind) {
    case FieldKind::Number: {
        bool ok = true;
        const bool stringy =
            stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray;
        const double number = stringy ? stored.toString().toDouble(&ok) : stored.toDouble(&ok);
        // JSON has no infinity or NaN, so these become null like text that is not a number.
        return ok && std::isfinite(number) ? QJsonValue(number) : QJsonValue::Null;
    }
    case FieldKind::Date: {
        // Only the day counts: '2024-03-05T10:00:00' is cut to '2024-03-05', while '2024-02-30' is
        // no valid date and becomes null.
        const QDate date = QDate::fromString(stored.toString().left(10), Qt::ISODate);
        return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue::Null;
    }
    case FieldKind::Text:
        return stored.toString();
    }
    return QJsonValue::Null;
}

} // namespace

void ensureTable(PgConnection &server)
{
    if (exists(server))
        return;
    // removeAndKeep() names this primary key in its ON CONFLICT, so the two have to change
    // together.
    server.execOnce(
        QStringLiteral("CREATE TABLE tivelmar_deleted (table_name text NOT NULL, %1 bigint NOT NULL, "
                       "deleted_at timestamptz NOT NULL DEFAULT now(), record jsonb NOT NULL, "
                       "PRIMARY KEY (table_name, %1))")
            .arg(keyColumn()),
        {}, QStringLiteral("Cannot make the table of deleted records on the server"));
}

bool removeAndKeep(PgConnection &server, const QString &quoted, const QString &name, qint64 key)
{
    ensureTable(server);
    const QString doing =
        QStringLiteral("Cannot remove the record from the table %1 on the server").arg(name);
    // A key is never given twice: a kept record of the same key is this one's, deleted before.
    PgResult removed = server.exec(
        QStringLiteral("WITH gone AS (DELETE FROM %1 WHERE %2 = ? RETURNING *) "
                       "INSERT INTO tivelmar_deleted (table_name, %2, deleted_at, record) "
                       "SELECT ?, %2, now(), to_jsonb(gone) - 'tivelmar_key' FROM gone "
                       "ON CONFLICT (table_name, %2) DO UPDATE SET deleted_at = excluded.deleted_at, "
                       "record = excluded.record")
            .arg(quoted, keyColumn()),
        {key, name}, doing);
    // Purges the old records of every table, not just this one. The record just kept carries now()
    // and stays.
    server.exec(QStringLiteral("DELETE FROM tivelmar_deleted WHERE NOT (%1)").arg(within()), {}, doing);
    // Counts the rows the INSERT wrote or updated, which is 0 when the key was not in the table.
    return removed.numRowsAffected() == 1;
}

QList<keptrecords::KeptRow> read(PgConnection &server, const QString &table, const QList<ColumnSpec> &columns,
                                 bool all)
{
    QList<keptrecords::KeptRow> rows;
    if (!exists(server))
        return rows;
    // With all set, the bound flag makes the age test irrelevant. The sort is on the timestamp,
    // not its text, and the key decides between equal times.
    PgResult query = server.execOnce(
        QStringLiteral("SELECT %1, %2, record::text FROM tivelmar_deleted WHERE lower(table_name) = lower(?) "
                       "AND (?::boolean OR %3) ORDER BY deleted_at, %1")
            .arg(keyColumn(), deletedAtText, within()),
        {table, all}, QStringLiteral("Cannot read the deleted records of %1 on the server").arg(table));
    while (query.next()) {
        const QJsonObject record = QJsonDocument::fromJson(query.text(2)).object();
        keptrecords::KeptRow row{query.value(0).toLongLong(), query.value(1).toString(), {}};
        for (const ColumnSpec &column : columns) {
            // Matched without regard to case, as the server's columns are.
            QJsonValue value = record.value(column.name);
            // Only an absent field is undefined, not one kept as null: a record with "nomealuno"
            // still serves the column NomeAluno. Without a match a blank is added, so the values
            // keep one entry per column.
            if (value.isUndefined())
                for (auto it = record.begin(); it != record.end(); ++it)
                    if (it.key().compare(column.name, Qt::CaseInsensitive) == 0)
                        value = it.value();
            row.values.append(value.isDouble()   ? QVariant(value.toDouble())
                              : value.isString() ? QVariant(value.toString())
                                                 : QVariant());
        }
        rows.append(std::move(row));
    }
    return rows;
}

// The old records go before the new ones are written, so a failure halfway keeps the old ones only
// if the caller's transaction is rolled back. A key that stands twice in rows breaks the primary
// key and fails.
void replace(PgConnection &server, const QString &table, const QList<ColumnSpec> &columns,
             const QList<keptrecords::KeptRow> &rows)
{
    const QString doing = QStringLiteral("Cannot write the deleted records of %1 on the server").arg(table);
    if (rows.isEmpty() && !exists(server))
        return;
    ensureTable(server);
    server.execOnce(QStringLiteral("DELETE FROM tivelmar_deleted WHERE lower(table_name) = lower(?)"),
                    {table}, doing);
    for (const keptrecords::KeptRow &row : rows) {
        QJsonObject record;
        // For a row shorter than columns, value(i) gives an invalid variant, which is written as
        // JSON null.
        for (qsizetype i = 0; i < columns.size(); ++i)
            record.insert(columns.at(i).name, jsonOf(row.values.value(i), columns.at(i)));
        server.exec(QStringLiteral("INSERT INTO tivelmar_deleted (table_name, %1, deleted_at, record) "
                                   "VALUES (?, ?, ?::timestamptz, ?::jsonb)")
                        .arg(keyColumn()),
                    {table, row.key, row.deletedAt,
                     QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))},
                    doing);
    }
}

// The table is looked at first, so InTable leaves the kept record untouched. NotKept also covers a
// record past the days kept that no purge has removed yet.
keptrecords::PutBack putBack(PgConnection &server, const QString &quoted, const QString &name, qint64 key,
                             const QString &described)
{
    const QString doing = QStringLiteral("Cannot put the record %1 back into %2").arg(key).arg(described);
    PgResult present =
        server.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quoted, keyColumn()), {key}, doing);
    if (present.next())
        return keptrecords::PutBack::InTable;
    qint64 back = 0;
    // OVERRIDING SYSTEM VALUE lets the old key be inserted even where the server numbers the
    // records itself. A kept field whose column is gone is ignored.
    if (exists(server)) {
        // The kept values fill the table's own row type: a field gained since comes back blank.
        PgResult inserted = server.exec(
            QStringLiteral(
                "WITH back AS (DELETE FROM tivelmar_deleted WHERE lower(table_name) = lower(?) AND "
                "%2 = ? AND %3 RETURNING %2, record) "
                "INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT r.* FROM back, "
                "jsonb_populate_record(NULL::%1, back.record || jsonb_build_object('tivelmar_key', "
                "back.%2)) r")
                .arg(quoted, keyColumn(), within()),
            {name, key}, doing);
        back = inserted.numRowsAffected();
    }
    return back == 1 ? keptrecords::PutBack::Done : keptrecords::PutBack::NotKept;
}

} // namespace tivelmar::pgkeptrecords
