/*
 * Keeps copies of deleted records in one extra table of the same SQLite file, each under its old
 * record key with the time of its deletion. Records come in through keep or replace, and putBack
 * moves one back to its table. The kept table is made on first need and only ever gains columns,
 * so its columns are matched with those of other tables by name. Nothing here begins a
 * transaction: steps that must stand or fall together need one held by the caller.
 */
#include "engines/sqlite/keptrecords.h"

#include "engines/sqlite/recordkey.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/deletedrecord.h"
#include "storage/filecolumn.h"

namespace tivelmar::keptrecords {

namespace {

// SQL text, not a time: SQLite works it out when the statement runs. The form is UTC with a fixed
// width, so comparing two such texts compares their times, which purge and read depend on.
const QString now = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");

QString kept()
{
    return quoteIdentifier(QString::fromLatin1(tableName));
}

QString keyColumn()
{
    return quoteIdentifier(QString::fromLatin1(recordkey::columnName));
}

// The columns of a table of the file, without the record key and the time of deletion.
QStringList columnsOf(SqliteConnection &file, const QString &table)
{
    SqliteStatement info(file, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    info.bind({table});
    QStringList names;
    while (info.step()) {
        const QString name = info.text(0);
        if (name != QLatin1String(recordkey::columnName) && name != QLatin1String(deletedAtColumn))
            names.append(name);
    }
    return names;
}

bool keptTableExists(SqliteConnection &file)
{
    return file.number(
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1"),
               {QString::fromLatin1(tableName)}) > 0;
}

bool holds(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Makes the kept table, or gives it the columns it lacks of those; returns its columns.
QStringList ensureTable(SqliteConnection &file, const QStringList &columns)
{
    QStringList have = columnsOf(file, QString::fromLatin1(tableName));
    if (!keptTableExists(file)) {
        // As INTEGER PRIMARY KEY the record key can stand here once only, which is what makes
        // INSERT OR REPLACE in keep replace.
        QStringList declared{keyColumn() + QStringLiteral(" INTEGER PRIMARY KEY"),
                             quoteIdentifier(QString::fromLatin1(deletedAtColumn)) +
                                 QStringLiteral(" TEXT NOT NULL")};
        // Declared without a type, so SQLite stores each value as it comes: the text 007 stays
        // text and does not turn into the number 7.
        for (const QString &column : columns)
            declared.append(quoteIdentifier(column));
        file.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(kept(), declared.join(QStringLiteral(", "))));
        return columns;
    }
    for (const QString &column : columns)
        if (!holds(have, column)) {
            file.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(kept(), quoteIdentifier(column)));
            have.append(column);
        }
    return have;
}

void purge(SqliteConnection &file)
{
    // arg() fills only a % followed by a digit, so strftime's own %Y or %H stay. A record exactly
    // at the limit is not deleted, in step with the >= in read.
    file.run(QStringLiteral("DELETE FROM %1 WHERE %2 < strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?1)")
                 .arg(kept(), quoteIdentifier(QString::fromLatin1(deletedAtColumn))),
             {QStringLiteral("-%1 days").arg(storage::deletedRecordDays)});
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

bool isKeptTable(const QString &name)
{
    return name == QLatin1String(tableName);
}

void keep(SqliteConnection &file, const QString &table, qint64 key)
{
    // The record must still be in its table, as it is copied from there by key; a key that is not
    // found copies nothing. Deleting it is left to the caller.
    const QStringList columns = columnsOf(file, table);
    ensureTable(file, columns);
    const QString list = quotedList(columns);
    // A key is never given twice, so a kept record of the same key can only be this one's own,
    // deleted before, put back and deleted again.
    file.run(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3%4%5) SELECT %2, %6%4%5 FROM %7 WHERE %2 = ?1")
                 .arg(kept(), keyColumn(), quoteIdentifier(QString::fromLatin1(deletedAtColumn)),
                      columns.isEmpty() ? QString() : QStringLiteral(", "), list, now,
                      quoteIdentifier(table)),
             {key});
    purge(file);
}

QList<KeptRow> read(SqliteConnection &file, const QStringList &columns, bool all)
{
    QList<KeptRow> rows;
    if (!keptTableExists(file))
        return rows;
    const QStringList have = columnsOf(file, QString::fromLatin1(tableName));
    QStringList select{keyColumn(), quoteIdentifier(QString::fromLatin1(deletedAtColumn))};
    for (const QString &column : columns)
        select.append(holds(have, column) ? quoteIdentifier(column) : QStringLiteral("NULL"));
    const QString at = quoteIdentifier(QString::fromLatin1(deletedAtColumn));
    // Records past their days stay until the next keep purges them, so the limit is applied here
    // too. With all, ?1 is 1 and the condition holds for every record.
    SqliteStatement query(
        file, QStringLiteral("SELECT %1 FROM %2 WHERE ?1 OR %3 >= strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?2) "
                             "ORDER BY %3, %4")
                  .arg(select.join(QStringLiteral(", ")), kept(), at, keyColumn()));
    query.bind({qint64(all ? 1 : 0), QStringLiteral("-%1 days").arg(storage::deletedRecordDays)});
    while (query.step()) {
        KeptRow row{query.number(0), query.text(1), {}};
        for (int i = 0; i < columns.size(); ++i)
            row.values.append(query.storedValue(i + 2));
        rows.append(std::move(row));
    }
    return rows;
}

void replace(SqliteConnection &file, const QString &table, const QStringList &columns,
             const QList<KeptRow> &rows)
{
    if (rows.isEmpty() && !keptTableExists(file))
        return; // nothing kept on either side: the file stays as it is
    // The table's own columns and the given ones, without repeating a name in another case: a
    // second spelling would make CREATE TABLE fail.
    QStringList wanted = columnsOf(file, table);
    for (const QString &column : columns)
        if (!holds(wanted, column))
            wanted.append(column);
    ensureTable(file, wanted);
    file.exec(QStringLiteral("DELETE FROM %1").arg(kept()));
    if (rows.isEmpty())
        return;
    QStringList marks;
    // Two more than the columns, for the key and the time: three columns give ?1 to ?5, and each
    // row must bring three values.
    for (int i = 0; i < columns.size() + 2; ++i)
        marks.append(u'?' + QString::number(i + 1));
    SqliteStatement insert(file, QStringLiteral("INSERT INTO %1 (%2, %3%4%5) VALUES (%6)")
                                     .arg(kept(), keyColumn(),
                                          quoteIdentifier(QString::fromLatin1(deletedAtColumn)),
                                          columns.isEmpty() ? QString() : QStringLiteral(", "),
                                          quotedList(columns), marks.join(QStringLiteral(", "))));
    for (const KeptRow &row : rows) {
        insert.bind(QVariantList{row.key, row.deletedAt} + row.values, SqliteStatement::Bytes::Utf8Text);
        insert.step();
        // SQLite refuses new values for a statement that has been stepped and not reset.
        insert.reset();
    }
}

PutBack putBack(SqliteConnection &file, const QString &table, qint64 key)
{
    const QString quotedTable = quoteIdentifier(table);
    if (file.number(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?1").arg(quotedTable, keyColumn()),
                    {key}) > 0)
        return PutBack::InTable;
    const QStringList have = columnsOf(file, QString::fromLatin1(tableName));
    // No time limit applies: a record past its days can be put back until a purge removes it.
    const bool isKept =
        !have.isEmpty() &&
        file.number(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?1").arg(kept(), keyColumn()), {key}) >
            0;
    if (!isKept)
        return PutBack::NotKept;
    // With A, B and C in the table and a, B and D kept, A and B are copied; C gets its default,
    // and D is lost with the kept record.
    QStringList common;
    for (const QString &column : columnsOf(file, table))
        if (holds(have, column))
            common.append(column);
    const QString list = quotedList(common);
    const QString separator = common.isEmpty() ? QString() : QStringLiteral(", ");
    file.run(QStringLiteral("INSERT INTO %1 (%2%3%4) SELECT %2%3%4 FROM %5 WHERE %2 = ?1")
                 .arg(quotedTable, keyColumn(), separator, list, kept()),
             {key});
    // Only after the copy, which reads this row.
    file.run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(kept(), keyColumn()), {key});
    return PutBack::Done;
}

} // namespace tivelmar::keptrecords
