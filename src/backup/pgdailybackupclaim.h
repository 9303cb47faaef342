#pragma once

#include "backup/dailybackupclaim.h"
#include "storage/serverconnection.h"

#include <QDate>
#include <memory>

namespace tivelmar {

class PgConnection;

/// The day's automatic backup of a server, claimed on the server: a transaction holding an
/// advisory lock of its own, and the table tivelmar_daily_backups (made when missing) that records
/// the days whose backup was made and by which desk.
class PgDailyBackupClaim final : public DailyBackupClaim {
public:
    /// The claim, or nullptr when another desk takes the day's backup now or took it already.
    /// Throws EDBEngineError when the server cannot be asked.
    static std::unique_ptr<PgDailyBackupClaim> claim(const ServerConnection &server, const QDate &day);
    ~PgDailyBackupClaim() override;

    void taken() override;

private:
    PgDailyBackupClaim(std::unique_ptr<PgConnection> session, const QDate &day);

    std::unique_ptr<PgConnection> m_session;
    QDate m_day;
};

} // namespace tivelmar
