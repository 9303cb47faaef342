#pragma once

#include "storage/storagetable.h"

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
    /// What the engine tells and asks about the check of each file (SqliteTable::open).
    struct CheckHooks {
        /// Told once per file, on the thread that opened it, when its check finds it damaged
        /// (the file's name in its folder, what was found).
        std::function<void(const QString &fileName, const QString &damage)> damaged;
        /// Asked whenever a file is opened; true holds its check until a write asks for it.
        std::function<bool()> holdUntilAsked;
    };

    /// busyTimeoutMs is asked whenever a file is opened, and so is inspectOnly (when given): true
    /// opens the files only to be looked at (SqliteTable::open).
    explicit SqliteEngine(std::function<int()> busyTimeoutMs, std::function<bool()> inspectOnly = {},
                          CheckHooks checks = {});

    std::shared_ptr<storage::Table> openTable(const QString &databaseName, const QString &tableName) override;
    void upgradeLayout(const QString &databaseName) override;
    int openFileCount() const override;

private:
    std::function<int()> m_busyTimeout;
    std::function<bool()> m_inspectOnly;
    std::map<QString, std::weak_ptr<storage::Table>> m_files;
    CheckHooks m_checks;
    // What the check of each file found ("" for sound): once per program. Shared with the open
    // files, whose verdicts may come after the engine has gone.
    std::shared_ptr<std::map<QString, QString>> m_checked = std::make_shared<std::map<QString, QString>>();
};

} // namespace tivelmar
