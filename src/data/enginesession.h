#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

namespace tivelmar {

namespace storage {
class Engine;
class Table;
} // namespace storage

/// The table engine's session: hands out the open tables through its storage engine (SQLite
/// table files unless another engine is set), one shared table object per table, opened by the
/// first cursor that asks and closed when the last one lets go. Lives as a child of the
/// application object (found or made by instance()).
class EngineSession : public QObject {
    Q_OBJECT
public:
    /// The session of this program; needs a QCoreApplication. Throws EDBEngineError without one.
    static EngineSession &instance();
    ~EngineSession() override;
    /// Forgets the session (tests start each case afresh). Files still held by cursors stay open
    /// until those cursors close.
    static void reset();

    /// The open table tableName of the database databaseName (for SQLite: the table file inside
    /// the database folder, both matched without regard to letter case; "Alunos" means
    /// "Alunos.DB"). The first open of a database, unless only looking, brings it to the current
    /// layout (storage::Engine::upgradeLayout). Throws EDBEngineError naming the folder or file
    /// when it is missing or cannot be opened.
    std::shared_ptr<storage::Table> openTable(const QString &databaseName, const QString &tableName);
    /// Puts another engine in place of the SQLite table files (tables already open stay open).
    /// Without it, the first openTable() takes the engine of the database location in force
    /// (DatabaseLocation::current(): the folder's table files, or a PostgreSQL server).
    void setEngine(std::unique_ptr<storage::Engine> engine);

    /// How long a write waits for another program's lock, in milliseconds (2000 by default).
    int busyTimeout() const { return m_busyTimeout; }
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }
    /// How many table files are open now.
    int openFileCount() const;
    /// Tables opened from now on are only looked at: nothing is written to a table file, not even
    /// the record key a file of the earlier layout gets when it is first opened for writing
    /// (the database tool's check).
    bool inspectOnly() const { return m_inspectOnly; }
    void setInspectOnly(bool on) { m_inspectOnly = on; }
    /// Test hook: the checks of table files opened from now on wait to start until a write asks
    /// for their verdict, so that a test can write while a check still runs.
    void setHoldChecksUntilWrite(bool on) { m_holdChecks = on; }

signals:
    /// The check of a table file (of the SQLite engine) found it damaged: it is read-only from now
    /// on. Once per file and session, on the thread that opened it.
    void tableFileDamaged(const QString &fileName, const QString &damage);

private:
    explicit EngineSession(QObject *parent);

    void chooseEngine();

    std::unique_ptr<storage::Engine> m_engine;
    bool m_engineChosen = false;
    QSet<QString> m_upgraded; // database names brought to the current layout, in lower case
    int m_busyTimeout = 2000;
    bool m_inspectOnly = false;
    bool m_holdChecks = false;
};

} // namespace tivelmar
