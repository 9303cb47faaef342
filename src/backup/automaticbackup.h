#pragma once

#include "backup/backupentry.h"
#include "backup/backupstore.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stop_token>

namespace tivelmar {

/// The backup the program takes once a day, at its first start that day: made when the backup
/// folder holds no automatic backup of today and no failure was reported today, then rotated.
/// Runs on any thread (it opens connections of its own); the database folder and backup folder
/// are found as the program finds them.
class AutomaticBackup {
public:
    struct Outcome {
        enum class Kind {
            NotDue,  ///< today's backup exists, or today's failure was reported already
            Made,    ///< entry holds the new backup
            Busy,    ///< another program is writing one into the folder now
            Stopped, ///< stop was requested; nothing was left behind
            Failed,  ///< message says why; report it (it will not be tried again today)
        };
        Kind kind = Kind::NotDue;
        QString message;
        std::optional<BackupEntry> entry;
        QStringList datedAhead; ///< backups kept though dated after now (the clock may be wrong)
        QString damagedFile;    ///< a failure because this table file is itself damaged
    };

    explicit AutomaticBackup(QString databaseName, BackupStore::Clock clock = {});

    Outcome runIfDue(std::stop_token stop = {});

    /// The settings key of the day whose failure was reported ("backup/failureReported").
    static QString failureKey();

private:
    QString m_databaseName;
    BackupStore::Clock m_clock;
};

} // namespace tivelmar
