/*
 * Gives a test a database folder under a temporary root and lets it make, fill and read table
 * files there. The constructor points TIVELMAR_ROOT at the root before anything asks for a path,
 * as folder() maps the database name to a place under it. The file helpers open a SideConnection
 * for the one call and close it on return, so they hold no lock between calls.
 */
#include "testdatabase.h"

#include "data/enginesession.h"
#include "engines/sqlite/databasesetup.h"
#include "sideconnection.h"
#include "storage/databasefolder.h"
#include "storage/filecolumn.h"

#include <QDir>
#include <QTest>

namespace tivelmar::test {

TestDatabase::TestDatabase(bool withFiles)
    : m_previousRoot(qgetenv("TIVELMAR_ROOT"))
    , m_hadRoot(qEnvironmentVariableIsSet("TIVELMAR_ROOT"))
{
    EngineSession::reset();
    qputenv("TIVELMAR_ROOT", m_root.path().toLocal8Bit());
    if (withFiles)
        createFiles();
}

TestDatabase::~TestDatabase()
{
    // The body runs before m_root is destroyed, so the session is reset while the temporary folder
    // still exists.
    EngineSession::reset();
    // qgetenv() gives an empty value both for an empty variable and for one not set; m_hadRoot
    // tells them apart.
    if (m_hadRoot)
        qputenv("TIVELMAR_ROOT", m_previousRoot);
    else
        qunsetenv("TIVELMAR_ROOT");
}

QString TestDatabase::databaseName() const
{
    return databasesetup::programDatabaseName();
}

QString TestDatabase::folder() const
{
    return databasefolder::mappedPath(databaseName());
}

QString TestDatabase::filePath(const QString &fileName) const
{
    return QDir(folder()).filePath(fileName);
}

void TestDatabase::createFiles()
{
    databasesetup::createDatabase(databaseName());
}

void TestDatabase::createFile(const QString &fileName, const QStringList &statements)
{
    // SQLite makes a missing file but not its folder, which is absent after withFiles = false.
    QDir().mkpath(folder());
    SideConnection connection(filePath(fileName));
    // qFail() records the failure without leaving the function, so the statements after a failed
    // one still run.
    for (const QString &statement : statements)
        if (!connection.exec(statement))
            QTest::qFail(qPrintable(connection.lastError()), __FILE__, __LINE__);
}

qint64 TestDatabase::addRow(const QString &fileName, const QVariantMap &values)
{
    SideConnection connection(filePath(fileName));
    // The table's name need not match the file's; the first table listed in the schema is taken.
    const QString table =
        connection.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).toString();
    QStringList names;
    QVariantList bound;
    // The map goes by sorted key, and names and bound grow together, so each "?" meets its own
    // column. Keys B and A give the columns A, B and the placeholders "?, ?".
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names.append(quoteIdentifier(it.key()));
        bound.append(it.value());
    }
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                   QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    if (!connection.exec(sql, bound))
        QTest::qFail(qPrintable(connection.lastError()), __FILE__, __LINE__);
    // Relies on SQLite giving a new record the largest rowid plus one.
    return connection.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdentifier(table)))
        .toLongLong();
}

void TestDatabase::exec(const QString &fileName, const QString &sql, const QVariantList &values)
{
    SideConnection connection(filePath(fileName));
    if (!connection.exec(sql, values))
        QTest::qFail(qPrintable(connection.lastError()), __FILE__, __LINE__);
}

QList<QVariantMap> TestDatabase::rows(const QString &fileName) const
{
    SideConnection connection(filePath(fileName), SqliteConnection::Mode::ReadOnly);
    const QString table =
        connection.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).toString();
    // "*" leaves out an implicit rowid, so it is asked for by name; the alias keeps the key
    // "rowid" even where a column of the table stands for it.
    return connection.rows(
        QStringLiteral("SELECT rowid AS rowid, * FROM %1 ORDER BY rowid").arg(quoteIdentifier(table)));
}

int TestDatabase::rowCount(const QString &fileName) const
{
    return int(rows(fileName).size());
}

} // namespace tivelmar::test
