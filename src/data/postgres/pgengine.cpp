/*
 * Shares one server session among the tables opened through it and keeps what must outlast that
 * session: the record locks held, the change counts and the open tables. session connects on
 * demand, and connectSession then listens again and retakes the held locks. Commits send
 * notifications, which changeCount reads, so a reader learns that a table may have changed without
 * querying it. A lock that could not be retaken is noted in m_lostLocks, where lockLost finds it.
 */
#include "data/postgres/pgengine.h"

#include "core/errors.h"
#include "data/postgres/pgconnection.h"
#include "data/postgres/pgtable.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace tivelmar {

namespace {

// The channel every writer of the program notifies at commit, with the table's name.
const char changeChannel[] = "tivelmar_changes";

} // namespace

// The engine must be owned by a shared_ptr, because openTable gives shared_from_this() to a new
// table. Connecting here makes an unreachable server show at once.
std::shared_ptr<PgEngine> PgEngine::connect(ServerConnection server, int lockTimeoutMs)
{
    auto engine = std::make_shared<PgEngine>(std::move(server), lockTimeoutMs);
    engine->connectSession();
    return engine;
}

PgEngine::PgEngine(ServerConnection server, int lockTimeoutMs)
    : m_connection(std::make_unique<PgConnection>(std::move(server)))
    , m_lockTimeoutMs(lockTimeoutMs)
{}

PgEngine::~PgEngine() = default;

void PgEngine::connectSession()
{
    m_connection->open(m_lockTimeoutMs);
    // The generation tells a transaction's clean-up that its session is gone. m_reconnects moves
    // every table's change count, since notifications sent while no session listened are lost.
    ++m_generation;
    ++m_reconnects;
    m_transactionOpen = false;
    m_connection->exec(QStringLiteral("LISTEN %1").arg(QString::fromLatin1(changeChannel)), {},
                       QStringLiteral("Cannot listen for other desks' changes"));
    // The old session's locks went with it: take them again, or note the ones another desk has now.
    for (Holding &holding : m_holdings) {
        holding.onServer = serverTryLock(holding.tableOid, holding.key, holding.mode);
        if (!holding.onServer)
            m_lostLocks.insert({holding.tableOid, holding.key});
    }
}

PgConnection &PgEngine::session()
{
    if (!m_connection->isOpen())
        connectSession();
    return *m_connection;
}

std::shared_ptr<storage::Table> PgEngine::openTable(const QString &databaseName, const QString &tableName)
{
    Q_UNUSED(databaseName) // the server's database holds the tables; the folder name plays no part
    QString name = tableName.trimmed();
    if (name.isEmpty())
        throw EDBEngineError(QStringLiteral("No table name is given"));
    // Drops a table file's extension: "Orders.DB" becomes "Orders", cached under "orders".
    if (QFileInfo(name).suffix().compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0)
        name.chop(3);
    const QString key = name.toLower();
    if (auto found = m_tables.find(key); found != m_tables.end())
        if (std::shared_ptr<PgTable> table = found->second.lock())
            return table;

    PgConnection &connection = session();
    // An exact match wins over one that differs in letter case.
    QSqlQuery query = connection.exec(
        QStringLiteral(
            "SELECT c.oid, c.relname FROM pg_class c "
            "WHERE c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) AND lower(c.relname) = lower(?) "
            "ORDER BY (c.relname = ?) DESC LIMIT 1"),
        {name, name}, QStringLiteral("Cannot look for the table %1 on the server").arg(name));
    if (!query.next())
        throw EDBEngineError(
            QStringLiteral("The table %1 does not exist in the %2; 'tivelmar-db init' makes it")
                .arg(name, connection.server().describe()));
    const auto oid = quint32(query.value(0).toLongLong());
    auto table = std::make_shared<PgTable>(shared_from_this(), oid, query.value(1).toString());
    // The cache holds weak pointers, so it keeps no table alive; entries of tables that are gone
    // are swept out here, when a new one is added.
    for (auto it = m_tables.begin(); it != m_tables.end();)
        it = it->second.expired() ? m_tables.erase(it) : std::next(it);
    m_tables[key] = table;
    return table;
}

// Takes in what has already arrived, without a query and without connecting.
void PgEngine::readNotifications()
{
    PGconn *connection = m_connection->libpqHandle();
    if (!connection)
        return;
    if (!PQconsumeInput(connection) || PQstatus(connection) == CONNECTION_BAD) {
        // The session is gone; the next statement connects again and moves every token on.
        m_connection->close();
        ++m_reconnects;
        return;
    }
    while (PGnotify *notice = PQnotifies(connection)) {
        const QString table = QString::fromUtf8(notice->extra).toLower();
        // The server notifies the committing session too, so a commit made here counts again after
        // noteLocalChange. That does no harm: the count only has to differ from an earlier one,
        // not tell how many changes there were.
        ++m_changes[table];
        PQfreemem(notice);
    }
}

quint64 PgEngine::changeCount(const QString &tableName)
{
    // A person's actions come far apart; a walk of many steps in one go asks every few milliseconds.
    if (!m_transactionOpen && (!m_sinceNotifications.isValid() || m_sinceNotifications.elapsed() >= 5)) {
        // Skipped inside a transaction, as the server holds notifications back until it ends.
        readNotifications();
        m_sinceNotifications.start();
    }
    return m_changes.value(tableName.toLower()) + m_reconnects;
}

void PgEngine::noteLocalChange(const QString &tableName)
{
    ++m_changes[tableName.toLower()];
}

// Takes an advisory lock that belongs to the session, not to a transaction, and answers at once
// instead of waiting. The two-number form has 32 bits for each part: an oid of 3000000000 becomes
// -1294967296, which is still unique. tryLock has checked the key's range.
bool PgEngine::serverTryLock(quint32 tableOid, qint64 key, LockMode mode)
{
    const QString function = mode == LockMode::Shared ? QStringLiteral("pg_try_advisory_lock_shared")
                                                      : QStringLiteral("pg_try_advisory_lock");
    QSqlQuery query =
        m_connection->exec(QStringLiteral("SELECT %1(?, ?)").arg(function), {qint32(tableOid), qint32(key)},
                           QStringLiteral("Cannot lock the record"));
    return query.next() && query.value(0).toBool();
}

void PgEngine::serverUnlock(quint32 tableOid, qint64 key, LockMode mode)
{
    if (!m_connection->isOpen())
        return; // the server dropped the session's locks with it
    const QString function = mode == LockMode::Shared ? QStringLiteral("pg_advisory_unlock_shared")
                                                      : QStringLiteral("pg_advisory_unlock");
    // Run without PgConnection::exec, which would throw; a failed release is not reported.
    QSqlQuery query(m_connection->database());
    const QString sql = m_connection->withValues(QStringLiteral("SELECT %1(?, ?)").arg(function),
                                                 {qint32(tableOid), qint32(key)});
    if (!query.exec(sql) && m_connection->lostWith(query.lastError()))
        m_connection->close();
}

bool PgEngine::tryLock(const void *holder, quint32 tableOid, qint64 key, LockMode mode)
{
    if (key < 0 || key > std::numeric_limits<qint32>::max())
        throw EDBEngineError(
            QStringLiteral("The record key %1 is too large to be locked on the server").arg(key));
    // The server grants a session a lock it already holds, so it cannot tell two holders in this
    // program apart. Conflicts between them are settled here: shared beside shared passes, any
    // pair with an exclusive one does not. The holder's own entries do not count against it.
    for (const Holding &holding : std::as_const(m_holdings)) {
        if (holding.holder == holder || holding.tableOid != tableOid || holding.key != key)
            continue;
        if (mode == LockMode::Exclusive || holding.mode == LockMode::Exclusive)
            return false;
    }
    session();
    if (!serverTryLock(tableOid, key, mode))
        return false;
    m_holdings.append({holder, tableOid, key, mode});
    m_lostLocks.remove({tableOid, key});
    return true;
}

void PgEngine::unlock(const void *holder, quint32 tableOid, qint64 key, LockMode mode)
{
    for (qsizetype i = 0; i < m_holdings.size(); ++i) {
        const Holding &holding = m_holdings.at(i);
        if (holding.holder == holder && holding.tableOid == tableOid && holding.key == key &&
            holding.mode == mode) {
            // Copied first, because removeAt leaves the reference holding invalid.
            const bool onServer = holding.onServer;
            m_holdings.removeAt(i);
            if (onServer) // a lock another desk took meanwhile is not this session's to release
                serverUnlock(tableOid, key, mode);
            // The note of a lost lock goes only with the last holding of that record.
            bool stillHeld = false;
            for (const Holding &other : std::as_const(m_holdings))
                stillHeld = stillHeld || (other.tableOid == tableOid && other.key == key);
            if (!stillHeld)
                m_lostLocks.remove({tableOid, key});
            return;
        }
    }
}

bool PgEngine::lockLost(quint32 tableOid, qint64 key) const
{
    return m_lostLocks.contains({tableOid, key});
}

} // namespace tivelmar
