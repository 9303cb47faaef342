/*
 * Gives an SQLite table a record key column when it has none. ensureKeyColumn looks once without a
 * lock, then takes the write lock and looks again before it rebuilds: it makes a new table with
 * the key in front, copies the rows, drops the old table, renames the new one and makes the
 * indexes again. All of it is one transaction, so a failing step leaves the table as it was.
 */
#include "data/sqlite/recordkey.h"

#include "core/errors.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tivelmar::recordkey {

namespace {

QString quote(const QString &name)
{
    // A quote inside a name is doubled, as SQL requires: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

[[noreturn]] void fail(const QString &path, const QSqlQuery &query)
{
    throw EDBEngineError(QStringLiteral("Cannot give the table file %1 its record key: %2")
                             .arg(path, query.lastError().text()));
}

} // namespace

QString columnDeclaration()
{
    // AUTOINCREMENT keeps SQLite from giving a deleted record's key to a new one.
    return quote(QString::fromLatin1(columnName)) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
}

bool hasKeyColumn(QSqlDatabase &db, const QString &tableName)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quote(tableName))))
        return false;
    // Column 1 of table_info is the name and column 5 the place in the primary key, 0 when outside
    // it. A column of the right name that is not the key does not count.
    while (query.next())
        if (query.value(1).toString() == QLatin1String(columnName) && query.value(5).toInt() == 1)
            return true;
    return false;
}

void ensureKeyColumn(QSqlDatabase &db, const QString &tableName, const QString &path)
{
    if (hasKeyColumn(db, tableName))
        return;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // IMMEDIATE takes the write lock at once, so what the second look finds stays true until the
    // commit.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(path, query);
    try {
        // Another program may have done it while this one waited for the lock.
        if (hasKeyColumn(db, tableName)) {
            query.exec(QStringLiteral("COMMIT"));
            return;
        }
        QStringList columns;
        bool ownKey = false;
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quote(tableName))))
            fail(path, query);
        while (query.next()) {
            columns.append(quote(query.value(1).toString()));
            ownKey = ownKey || query.value(5).toInt() > 0;
        }
        if (ownKey)
            throw EDBEngineError(
                QStringLiteral("The table file %1 has a primary key of its own; the program gives its table "
                               "files a record key and cannot give one to this file")
                    .arg(path));
        query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
        query.addBindValue(tableName);
        if (!query.exec() || !query.next())
            fail(path, query);
        const QString create = query.value(0).toString();
        // Everything after the first parenthesis is reused, its closing one included, which is why
        // newCreate opens a parenthesis and closes none: from CREATE TABLE T (A TEXT) it takes "A
        // TEXT)".
        const qsizetype open = create.indexOf(u'(');
        if (open < 0)
            throw EDBEngineError(QStringLiteral("Cannot give the table file %1 its record key: its table "
                                                "is not made by a column list")
                                     .arg(path));
        QStringList indexes;
        // Read before the drop, which removes the indexes too. Those without SQL text are SQLite's
        // own for constraints and come back with the table definition.
        query.prepare(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"));
        query.addBindValue(tableName);
        if (!query.exec())
            fail(path, query);
        while (query.next())
            indexes.append(query.value(0).toString());

        // The new table keeps the old definition word for word, the key column in front.
        const QString building = tableName + QStringLiteral("_tivelmar_rebuild");
        const QString newCreate = QStringLiteral("CREATE TABLE %1 (%2, %3")
                                      .arg(quote(building), columnDeclaration(), create.mid(open + 1));
        const QString columnList = columns.join(QStringLiteral(", "));
        // The rowid becomes the key, so the row with rowid 7 gets key 7 and the order of the
        // records stays.
        const QStringList statements{
            newCreate,
            QStringLiteral("INSERT INTO %1 (%2, %3) SELECT rowid, %3 FROM %4 ORDER BY rowid")
                .arg(quote(building), quote(QString::fromLatin1(columnName)), columnList, quote(tableName)),
            QStringLiteral("DROP TABLE %1").arg(quote(tableName)),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quote(building), quote(tableName)),
        };
        for (const QString &statement : statements)
            if (!query.exec(statement))
                fail(path, query);
        // Runs after the rename, because the saved statements name the table by its final name.
        for (const QString &statement : std::as_const(indexes))
            if (!query.exec(statement))
                fail(path, query);
        if (!query.exec(QStringLiteral("COMMIT")))
            fail(path, query);
    } catch (...) {
        // Ends the statement in progress before the rollback, which uses a query of its own so
        // that the first error is the one passed on.
        query.finish();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace tivelmar::recordkey
