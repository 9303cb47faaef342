#include "backup/tablefilerestore.h"

#include "backup/backuperror.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "engines/sqlite/sqlitetable.h"
#include "storage/filecolumn.h"
#include "storage/filemodes.h"
#include "storage/tableschemas.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace tivelmar::tablefilerestore {

namespace {

// Other programs may be reading the files when the commit wants them alone.
constexpr int lockPatienceMs = 30'000;
// How much of each file is read through a memory map (SQLite's own limit is just under 2 GiB).
constexpr qint64 mappedBytes = 2'000'000'000;

QString problemOf(const QString &path, const TableSpec &spec)
{
    std::unique_ptr<SqliteTable> table;
    try {
        table = SqliteTable::open(path, 0, true);
    } catch (const Exception &error) {
        return error.message();
    }
    if (table->tableName().compare(spec.tableName, Qt::CaseInsensitive) != 0)
        return QStringLiteral("holds the table %1, not %2").arg(table->tableName(), spec.tableName);
    for (const ColumnSpec &column : spec.columns) {
        const FileColumn *stored = table->column(column.name);
        if (!stored) {
            if (column.addedLater)
                continue; // a backup of an earlier layout: the upgrade after the restore adds it
            return QStringLiteral("lacks the field '%1'").arg(column.name);
        }
        if (!filecolumns::binds(column.kind, stored->kind))
            return QStringLiteral("has the field '%1' of kind %2, where the program expects %3")
                .arg(column.name, filecolumns::kindName(*stored), filecolumns::kindName(column.kind));
    }
    for (const IndexSpec &index : spec.indexes) {
        const std::optional<QStringList> columns = table->indexColumns(index.name);
        if (!columns)
            return QStringLiteral("lacks the index '%1'").arg(index.name);
        if (columns->join(u',').compare(index.columns.join(u','), Qt::CaseInsensitive) != 0)
            return QStringLiteral("has the index '%1' on %2, where the program expects %3")
                .arg(index.name, columns->join(QStringLiteral(", ")),
                     index.columns.join(QStringLiteral(", ")));
    }
    return {};
}

// SQLite keeps a table's and an index's statement as "CREATE [UNIQUE] TABLE|INDEX <name> ...":
// the object is made in another attached file by naming that file's schema before its name.
QString inSchema(const QString &sql, const QString &schema)
{
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?(TABLE|INDEX)\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = head.match(sql);
    if (!match.hasMatch())
        throw EBackupError(QStringLiteral("The backup holds a statement a table file does not: %1").arg(sql));
    return sql.left(match.capturedEnd()) + quoteIdentifier(schema) + u'.' + sql.mid(match.capturedEnd());
}

bool hasSequence(SqliteConnection &db, const QString &schema)
{
    return db.number(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name = 'sqlite_sequence'")
                         .arg(quoteIdentifier(schema))) > 0;
}

// A file's tables (its own, and the one keeping its deleted records) and its indexes, in the
// order they were made: "<name>\t<statement>" each.
struct Layout {
    QStringList tables;
    QStringList indexes;
    bool operator==(const Layout &) const = default;
};

Layout layoutOf(SqliteConnection &db, const QString &schema)
{
    SqliteStatement objects(
        db, QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master WHERE sql IS NOT NULL "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")
                .arg(quoteIdentifier(schema)));
    Layout layout;
    while (objects.step()) {
        const QString object = objects.text(1) + u'\t' + objects.text(2);
        if (objects.text(0) == u"table")
            layout.tables.append(object);
        else if (objects.text(0) == u"index")
            layout.indexes.append(object);
    }
    return layout;
}

QString nameOf(const QString &object)
{
    return object.section(u'\t', 0, 0);
}

QString statementOf(const QString &object)
{
    return object.section(u'\t', 1);
}

// Inside the one transaction: the live schema's objects dropped, the backup's made and filled.
void replaceOne(SqliteConnection &db, const QString &live, const QString &backup, const TableSpec &spec)
{
    const QString l = quoteIdentifier(live);
    const QString b = quoteIdentifier(backup);
    const qint64 liveHighest =
        hasSequence(db, live) ? db.number(QStringLiteral("SELECT max(seq) FROM %1.sqlite_sequence").arg(l))
                              : 0;

    const Layout liveLayout = layoutOf(db, live);
    const Layout backupLayout = layoutOf(db, backup);
    if (backupLayout.tables.isEmpty())
        throw EBackupError(QStringLiteral("The backup's %1 holds no table").arg(spec.fileName));
    // The indexes are dropped and built anew from the records: one out of step with its rows in
    // the backup (which a backup's quick check does not see) is not brought back.
    for (const QString &index : liveLayout.indexes)
        db.exec(QStringLiteral("DROP INDEX %1.%2").arg(l, quoteIdentifier(nameOf(index))));
    // A table of the same statement on both sides stays where it is in the file (tools that take
    // the file's first table find it first still), emptied at once; the others go, views and
    // triggers with them, and the backup's are made.
    QStringList drops;
    {
        SqliteStatement objects(db, QStringLiteral("SELECT type, name FROM %1.sqlite_master WHERE type IN "
                                                   "('view', 'trigger') ORDER BY rowid")
                                        .arg(l));
        while (objects.step())
            drops.append(QStringLiteral("DROP %1 %2.%3")
                             .arg(objects.text(0).toUpper(), l, quoteIdentifier(objects.text(1))));
    }
    for (const QString &table : liveLayout.tables)
        if (!backupLayout.tables.contains(table))
            drops.append(QStringLiteral("DROP TABLE %1.%2").arg(l, quoteIdentifier(nameOf(table))));
    for (const QString &drop : std::as_const(drops))
        db.exec(drop);
    for (const QString &table : backupLayout.tables) {
        if (liveLayout.tables.contains(table))
            db.exec(QStringLiteral("DELETE FROM %1.%2").arg(l, quoteIdentifier(nameOf(table))));
        else
            db.exec(inSchema(statementOf(table), live));
    }
    if (hasSequence(db, live))
        db.exec(QStringLiteral("DELETE FROM %1.sqlite_sequence").arg(l));
    // Same layout on both sides: SQLite copies the records as they are stored.
    for (const QString &table : backupLayout.tables)
        db.exec(QStringLiteral("INSERT INTO %1.%3 SELECT * FROM %2.%3")
                    .arg(l, b, quoteIdentifier(nameOf(table))));
    for (const QString &index : backupLayout.indexes)
        db.exec(inSchema(statementOf(index), live));
    if (hasSequence(db, backup)) {
        db.exec(QStringLiteral("DELETE FROM %1.sqlite_sequence").arg(l));
        db.exec(QStringLiteral("INSERT INTO %1.sqlite_sequence SELECT * FROM %2.sqlite_sequence").arg(l, b));
        // No record of the restored table is reached by the key of one deleted since the backup.
        db.run(QStringLiteral("UPDATE %1.sqlite_sequence SET seq = ?1 WHERE seq < ?1").arg(l), {liveHighest});
    }
    db.exec(QStringLiteral("PRAGMA %1.user_version = %2")
                .arg(l)
                .arg(db.number(QStringLiteral("PRAGMA %1.user_version").arg(b))));
}

} // namespace

void checkOpensAsTheProgram(const QString &path, const TableSpec &spec)
{
    if (const QString problem = problemOf(path, spec); !problem.isEmpty())
        throw EBackupError(QStringLiteral("%1 does not open as the program opens it: %2")
                               .arg(QFileInfo(path).fileName(), problem));
}

void replaceAll(const QList<Replacement> &files)
{
    if (files.isEmpty())
        return;
    QStringList made;
    for (const Replacement &file : files) {
        if (!QFileInfo::exists(file.livePath)) {
            if (!filemodes::makeFile(file.livePath))
                throw EBackupError(QStringLiteral("Cannot make %1").arg(file.livePath));
            made.append(file.livePath);
        } else if (file.liveDamaged) {
            // An empty file is an empty database; a journal of the damaged content goes with it.
            QFile::remove(file.livePath + QStringLiteral("-journal"));
            if (!QFile(file.livePath).resize(0))
                throw EBackupError(QStringLiteral("Cannot empty the damaged %1").arg(file.livePath));
        }
    }
    // Files made here and still empty go again when the restore fails.
    auto unmake = qScopeGuard([&made] {
        for (const QString &path : std::as_const(made))
            if (QFileInfo(path).size() == 0)
                QFile::remove(path);
    });

    try {
        // The first live file is the main database: the super-journal is made beside it, in the
        // database folder, where nothing but SQLite removes it.
        SqliteConnection db(files.first().livePath, SqliteConnection::Mode::ReadWrite, lockPatienceMs);
        db.setDescribed(QStringLiteral("the database folder's table files"));
        db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        const auto liveName = [](qsizetype i) {
            return i == 0 ? QStringLiteral("main") : QStringLiteral("l%1").arg(i);
        };
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (i > 0)
                db.run(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(liveName(i)), {files.at(i).livePath});
            db.run(QStringLiteral("ATTACH DATABASE ?1 AS b%1").arg(i), {files.at(i).backupPath});
            db.exec(QStringLiteral("PRAGMA %1.synchronous = FULL").arg(liveName(i)));
            // The old records stay whole in the backup kept before a restore: zeroing each freed
            // page first (as Debian's SQLite does by default) would write the file twice over.
            db.exec(QStringLiteral("PRAGMA %1.secure_delete = FAST").arg(liveName(i)));
            // Read through a memory map: no system call per page of a file read end to end.
            for (const QString &schema : {liveName(i), QStringLiteral("b%1").arg(i)})
                db.exec(QStringLiteral("PRAGMA %1.mmap_size = %2").arg(schema).arg(mappedBytes));
            // Only a rollback journal takes part in a commit across files; a file another tool
            // put in WAL mode is brought back to it.
            db.exec(QStringLiteral("PRAGMA %1.journal_mode = DELETE").arg(liveName(i)));
        }
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (qsizetype i = 0; i < files.size(); ++i)
                replaceOne(db, liveName(i), QStringLiteral("b%1").arg(i), *files.at(i).spec);
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            db.execQuietly(QStringLiteral("ROLLBACK"));
            throw;
        }
    } catch (const EBackupError &) {
        throw;
    } catch (const Exception &error) {
        throw EBackupError(error.message());
    }
    unmake.dismiss();
    for (const Replacement &file : files)
        filemodes::restrict(file.livePath);
}

} // namespace tivelmar::tablefilerestore
