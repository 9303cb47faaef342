#include "backup/pgdailybackupclaim.h"

#include "engines/postgres/pgconnection.h"

#include <QSysInfo>

namespace tivelmar {

namespace {
// The advisory lock of the daily backup: outside the (table, key) pairs of record locks, whose
// first half is a table's oid.
constexpr qint32 lockClass = 0;
constexpr qint32 lockId = 0x7442;
} // namespace

std::unique_ptr<PgDailyBackupClaim> PgDailyBackupClaim::claim(const ServerConnection &server,
                                                              const QDate &day)
{
    auto session = std::make_unique<PgConnection>(server, QStringLiteral("tivelmar-daily-backup"));
    session->open();
    const QString doing = QStringLiteral("Cannot ask the server whether today's backup was made");
    // Made by the first desk that claims a day; after that a desk user, who may not create
    // tables in the schema, only reads and writes it.
    PgResult exists = session->execOnce(
        QStringLiteral("SELECT to_regclass('tivelmar_daily_backups') IS NOT NULL"), {}, doing);
    if (!exists.next() || !exists.value(0).toBool())
        session->execOnce(
            QStringLiteral("CREATE TABLE IF NOT EXISTS tivelmar_daily_backups (day date PRIMARY KEY, "
                           "desk text NOT NULL, taken timestamptz NOT NULL DEFAULT now())"),
            {}, doing);
    session->execOnce(QStringLiteral("BEGIN"), {}, doing);
    // Held to the end of the transaction: the server lets it go if this desk dies meanwhile.
    PgResult locked = session->execOnce(QStringLiteral("SELECT pg_try_advisory_xact_lock(?, ?)"),
                                        {lockClass, lockId}, doing);
    if (!locked.next() || !locked.value(0).toBool())
        return nullptr; // another desk takes it now
    PgResult made =
        session->execOnce(QStringLiteral("SELECT 1 FROM tivelmar_daily_backups WHERE day = ?::date"),
                          {day.toString(Qt::ISODate)}, doing);
    if (made.next())
        return nullptr;
    return std::unique_ptr<PgDailyBackupClaim>(new PgDailyBackupClaim(std::move(session), day));
}

PgDailyBackupClaim::PgDailyBackupClaim(std::unique_ptr<PgConnection> session, const QDate &day)
    : m_session(std::move(session))
    , m_day(day)
{}

PgDailyBackupClaim::~PgDailyBackupClaim()
{
    m_session->execQuietly(QStringLiteral("ROLLBACK"));
}

void PgDailyBackupClaim::taken()
{
    const QString doing = QStringLiteral("Cannot record today's backup on the server");
    m_session->execOnce(QStringLiteral("INSERT INTO tivelmar_daily_backups (day, desk) VALUES (?::date, ?)"),
                        {m_day.toString(Qt::ISODate), QSysInfo::machineHostName()}, doing);
    m_session->execOnce(QStringLiteral("COMMIT"), {}, doing);
}

} // namespace tivelmar
