#include "engines/sqlite/recordkey.h"

#include "core/errors.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/filecolumn.h"

#include <functional>

namespace tivelmar::recordkey {

namespace {

// The table's columns (cid, name, type, notnull, dflt_value, pk), one call per column.
void forEachColumn(SqliteConnection &file, const QString &tableName,
                   const std::function<void(const SqliteStatement &)> &column)
{
    SqliteStatement info(file, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(tableName)));
    while (info.step())
        column(info);
}

QStringList texts(SqliteConnection &file, const QString &sql, const QString &tableName)
{
    SqliteStatement statement(file, sql);
    statement.bind(1, tableName);
    QStringList found;
    while (statement.step())
        found.append(statement.text(0));
    return found;
}

} // namespace

QString columnDeclaration()
{
    return quoteIdentifier(QString::fromLatin1(columnName)) +
           QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
}

bool hasKeyColumn(SqliteConnection &file, const QString &tableName)
{
    bool found = false;
    forEachColumn(file, tableName, [&](const SqliteStatement &column) {
        // Field 5 is the column's place in the primary key, counted from 1, and 0 outside it; a
        // plain column that merely has the name does not pass.
        found = found || (column.text(1) == QLatin1String(columnName) && column.number(5) == 1);
    });
    return found;
}

void ensureKeyColumn(SqliteConnection &file, const QString &tableName)
{
    if (hasKeyColumn(file, tableName))
        return;
    const QString giving = QStringLiteral("Cannot give %1 its record key").arg(file.described());
    // IMMEDIATE takes the write lock at once, so what is read below cannot change before the
    // COMMIT. It stands outside the try: when it fails, there is no transaction to roll back.
    file.exec(QStringLiteral("BEGIN IMMEDIATE"), giving);
    try {
        // Another program may have done it while this one waited for the lock.
        if (hasKeyColumn(file, tableName)) {
            file.exec(QStringLiteral("COMMIT"), giving);
            return;
        }
        QStringList columns;
        bool ownKey = false;
        forEachColumn(file, tableName, [&](const SqliteStatement &column) {
            columns.append(quoteIdentifier(column.text(1)));
            ownKey = ownKey || column.number(5) > 0;
        });
        if (ownKey)
            throw EDBEngineError(
                QStringLiteral("The table file %1 has a primary key of its own; the program gives its table "
                               "files a record key and cannot give one to this file")
                    .arg(file.path()));
        const QStringList creates =
            texts(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                  tableName);
        const QString create = creates.value(0);
        const qsizetype open = create.indexOf(u'(');
        if (open < 0)
            throw EDBEngineError(QStringLiteral("%1: its table is not made by a column list").arg(giving));
        // DROP TABLE takes the indexes with it, so their SQL is read first. Those SQLite makes
        // itself for UNIQUE have no SQL and return with the table definition.
        const QStringList indexes = texts(
            file,
            QStringLiteral(
                "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL"),
            tableName);

        // The new table keeps the old definition word for word, the key column in front.
        const QString building = tableName + QStringLiteral("_tivelmar_rebuild");
        const QString columnList = columns.join(QStringLiteral(", "));
        // From CREATE TABLE T (A TEXT) the part after the bracket is "A TEXT)", which brings the
        // closing bracket the pattern leaves out. Inserting the row ids as explicit keys also
        // raises SQLite's key counter to the highest, and the rename carries the counter along.
        QStringList statements{
            QStringLiteral("CREATE TABLE %1 (%2, %3")
                .arg(quoteIdentifier(building), columnDeclaration(), create.mid(open + 1)),
            QStringLiteral("INSERT INTO %1 (%2, %3) SELECT rowid, %3 FROM %4 ORDER BY rowid")
                .arg(quoteIdentifier(building), quoteIdentifier(QString::fromLatin1(columnName)), columnList,
                     quoteIdentifier(tableName)),
            QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(tableName)),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                .arg(quoteIdentifier(building), quoteIdentifier(tableName)),
        };
        // The index statements name the table by its final name, so they run after the rename.
        statements += indexes;
        for (const QString &statement : std::as_const(statements))
            file.exec(statement, giving);
        file.exec(QStringLiteral("COMMIT"), giving);
    } catch (...) {
        file.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace tivelmar::recordkey
