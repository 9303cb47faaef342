/*
 * Turns a database name and a table name into one shared open table per file on disk. openTable
 * finds the folder, then the entry in it, and looks the canonical path up among the tables already
 * open before it opens a new one. Those are held by weak references, so the callers alone keep a
 * table open. Verdicts of file checks sit in a map of their own and outlast the table they came
 * from.
 */
#include "engines/sqlite/sqliteengine.h"

#include "core/errors.h"
#include "engines/sqlite/databasesetup.h"
#include "engines/sqlite/sqlitetable.h"
#include "engines/sqlite/tablefilecheck.h"
#include "storage/databasefolder.h"

#include <QFileInfo>

namespace tivelmar {

SqliteEngine::SqliteEngine(std::function<int()> busyTimeoutMs, std::function<bool()> inspectOnly,
                           CheckHooks checks)
    : m_busyTimeout(std::move(busyTimeoutMs))
    , m_inspectOnly(std::move(inspectOnly))
    , m_checks(std::move(checks))
{}

std::shared_ptr<storage::Table> SqliteEngine::openTable(const QString &databaseName, const QString &tableName)
{
    const std::optional<QString> folder = databasefolder::resolve(databaseName);
    if (!folder)
        throw EDBEngineError(QStringLiteral("The database folder %1 does not exist (looked for %2)")
                                 .arg(databaseName, databasefolder::mappedPath(databaseName)));
    const QString fileName = tableName.trimmed();
    if (fileName.isEmpty())
        throw EDBEngineError(QStringLiteral("No table name is given"));
    std::optional<QString> path = databasefolder::findEntry(*folder, fileName);
    // Only a name without a suffix gets a second try: "Alunos" goes on to "Alunos.DB",
    // "Alunos.old" does not.
    if (!path && QFileInfo(fileName).suffix().isEmpty())
        path = databasefolder::findEntry(*folder, fileName + QStringLiteral(".DB"));
    if (!path)
        throw EDBEngineError(QStringLiteral("The table file %1 does not exist in the database folder %2")
                                 .arg(fileName, *folder));
    // A folder, FIFO or broken link in the file's place is named as what it is.
    tablefilecheck::checkEntry(*path);

    const QString key = QFileInfo(*path).canonicalFilePath();
    for (auto it = m_files.begin(); it != m_files.end();)
        it = it->second.expired() ? m_files.erase(it) : std::next(it);
    if (auto found = m_files.find(key); found != m_files.end())
        if (std::shared_ptr<storage::Table> file = found->second.lock())
            return file;
    const bool inspectOnly = m_inspectOnly && m_inspectOnly();
    FileCheckPlan plan;
    // A sound file is found here too, as an empty string, so it also counts as checked.
    if (const auto checked = m_checked->find(key); checked != m_checked->end())
        plan.known = checked->second;
    plan.holdUntilAsked = m_checks.holdUntilAsked && m_checks.holdUntilAsked();
    // Captures copies, not this, because the call may come after the engine is destroyed.
    plan.found = [checked = m_checked, key, damaged = m_checks.damaged](const QString &damage) {
        (*checked)[key] = damage;
        if (!damage.isEmpty() && damaged)
            damaged(QFileInfo(key).fileName(), damage);
    };
    std::shared_ptr<storage::Table> file =
        SqliteTable::open(key, m_busyTimeout(), inspectOnly, std::move(plan));
    // Reached only when the open succeeded, so a failed one leaves no entry.
    m_files[key] = file;
    return file;
}

void SqliteEngine::upgradeLayout(const QString &databaseName)
{
    databasesetup::upgradeLayout(databaseName);
}

int SqliteEngine::openFileCount() const
{
    int count = 0;
    // Expired entries stay until the next openTable, so the map's size could be too high.
    for (const auto &entry : m_files)
        count += entry.second.expired() ? 0 : 1;
    return count;
}

} // namespace tivelmar
