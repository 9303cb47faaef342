#pragma once

#include "pgtestserver.h"
#include "testdatabase.h"

#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace tivelmar::test {

/// The program's three tables for one test, on the engine a test row names: "sqlite" (the table
/// files of a fresh database folder) or "postgresql" (a fresh database on the test server, made
/// the database in use through TIVELMAR_DATABASE, as a script would). Cursors opened meanwhile
/// reach it through the engine session as the program does; a second program started with
/// environment() reaches the same tables. Without a test server the "postgresql" rows are not
/// available (TIVELMAR_REQUIRE_ENGINE skips them).
class EngineTestDatabase {
public:
    explicit EngineTestDatabase(const QString &engine);
    ~EngineTestDatabase();
    EngineTestDatabase(const EngineTestDatabase &) = delete;
    EngineTestDatabase &operator=(const EngineTestDatabase &) = delete;

    /// The engine rows of a data-driven test: "sqlite" and "postgresql".
    static void addEngineRows();

    bool isServer() const { return m_server != nullptr; }
    bool isAvailable() const { return !m_server || m_server->isAvailable(); }
    QString unavailableReason() const { return m_server ? m_server->unavailableReason() : QString(); }
    QString databaseName() const { return m_folder.databaseName(); }
    /// The temporary root that TIVELMAR_ROOT points at.
    QString root() const { return m_folder.root(); }
    PgTestServer *server() const { return m_server.get(); }

    /// Adds a record with plain SQL from outside the program (column name -> stored value);
    /// returns its record key. table: "Alunos", "Instrutores" or "Presenca".
    qint64 addRow(const QString &table, const QVariantMap &values);
    /// Runs a statement from outside the program; "?" placeholders, identifiers in double quotes.
    void exec(const QString &table, const QString &sql, const QVariantList &values = {});
    /// One stored value of the record with that key (dates as ISO text), read from outside.
    QVariant value(const QString &table, qint64 key, const QString &column);
    int rowCount(const QString &table);
    /// Every record of the table in key order, as stored, each with its "tivelmar_key" (on the
    /// table files also its "rowid").
    QList<QVariantMap> rows(const QString &table);
    /// Takes away the right to change the table (a read-only file; a user who may only read).
    void makeReadOnly(const QString &table);

    /// For a second program: TIVELMAR_ROOT and TIVELMAR_DATABASE as this test has them.
    QProcessEnvironment environment() const;

private:
    TestDatabase m_folder;
    std::unique_ptr<PgTestServer> m_server;
    QByteArray m_previousLocation;
    bool m_hadLocation = false;
};

} // namespace tivelmar::test

#define TIVELMAR_REQUIRE_ENGINE(db)                                                                          \
    do {                                                                                                     \
        if (!(db).isAvailable())                                                                             \
            QSKIP(qPrintable((db).unavailableReason()));                                                     \
    } while (false)
