#pragma once

#include "data/storage/storagetable.h"

#include <functional>
#include <map>
#include <memory>

namespace tivelmar {

/// The engine of SQLite table files: a database name is a folder (see databasefolder.h), a
/// table name a file in it ("Alunos" means "Alunos.DB"), both matched without regard to letter
/// case. Hands out one shared SqliteTable per file, opened by the first cursor that asks and
/// closed when the last one lets go.
class SqliteEngine : public storage::Engine {
public:
    /// busyTimeoutMs is asked whenever a file is opened, and so is inspectOnly (when given): true
    /// opens the files only to be looked at (SqliteTable::open).
    explicit SqliteEngine(std::function<int()> busyTimeoutMs, std::function<bool()> inspectOnly = {});

    std::shared_ptr<storage::Table> openTable(const QString &databaseName, const QString &tableName) override;
    int openFileCount() const;

private:
    std::function<int()> m_busyTimeout;
    std::function<bool()> m_inspectOnly;
    std::map<QString, std::weak_ptr<storage::Table>> m_files;
    // What the check at the first opening of each file found ("" for sound): once per program.
    std::map<QString, QString> m_checked;
};

} // namespace tivelmar
