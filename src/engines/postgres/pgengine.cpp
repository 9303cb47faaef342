#include "engines/postgres/pgengine.h"

#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgschema.h"

#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgtable.h"

#include "engines/postgres/socketwait.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <libpq-fe.h>

namespace tivelmar {

namespace {

// The channel every writer of the program notifies at commit, with the table's name.
const char changeChannel[] = "tivelmar_changes";

} // namespace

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
    ++m_generation;
    ++m_reconnects;
    m_transactionOpen = false;
    m_connection->exec(QStringLiteral("LISTEN %1").arg(QString::fromLatin1(changeChannel)), {},
                       QStringLiteral("Cannot listen for other desks' changes"));
    // The old session's locks went with it: take them again, or note the ones another desk has now.
    // The old session may still be ending on the server (a server that was paused lets it go
    // only now): a lock it held is asked for again for a moment before it counts as taken.
    const QDeadlineTimer oldSessionEnds(1000);
    for (Holding &holding : m_holdings) {
        while (!(holding.onServer = serverTryLock(holding.tableOid, holding.key, holding.mode)) &&
               !oldSessionEnds.hasExpired())
            socketwait::pause(50);
        if (!holding.onServer)
            m_lostLocks.insert({holding.tableOid, holding.key});
    }
}

PgConnection &PgEngine::session()
{
    // A session the network or the server dropped meanwhile (a link that went silent: the server
    // ended it, and its record locks with it) is found out before the next statement, so that a
    // desk holding a lock hears that it lost it before its Post decides, not a lost connection.
    if (!m_connection->isOpen() || (!m_transactionOpen && !m_connection->busy() && m_connection->lost()))
        connectSession();
    return *m_connection;
}

void PgEngine::upgradeLayout(const QString &databaseName)
{
    Q_UNUSED(databaseName)
    pgschema::upgradeLayout(session());
    // The indexes of the large tables' orders and finds come with the layout; one the server
    // refuses (a user who does not own the tables, another desk making it now) waits for 'init'
    // and 'check' says so.
    pgfolding::makeIndexes(session());
}

std::shared_ptr<storage::Table> PgEngine::openTable(const QString &databaseName, const QString &tableName)
{
    Q_UNUSED(databaseName) // the server's database holds the tables; the folder name plays no part
    QString name = tableName.trimmed();
    if (name.isEmpty())
        throw EDBEngineError(QStringLiteral("No table name is given"));
    if (QFileInfo(name).suffix().compare(QStringLiteral("DB"), Qt::CaseInsensitive) == 0)
        name.chop(3);
    const QString key = name.toLower();
    if (auto found = m_tables.find(key); found != m_tables.end())
        if (std::shared_ptr<PgTable> table = found->second.lock())
            return table;

    session(); // connects again first if it has to
    auto table = std::make_shared<PgTable>(shared_from_this(), name);
    for (auto it = m_tables.begin(); it != m_tables.end();)
        it = it->second.expired() ? m_tables.erase(it) : std::next(it);
    m_tables[key] = table;
    return table;
}

void PgEngine::readNotifications()
{
    PGconn *connection = m_connection->libpqHandle();
    if (!connection || m_connection->busy())
        return; // a statement under way reads them with its answer
    if (!PQconsumeInput(connection) || PQstatus(connection) == CONNECTION_BAD) {
        // The session is gone; the next statement connects again and moves every token on.
        m_connection->close();
        ++m_reconnects;
        return;
    }
    while (PGnotify *notice = PQnotifies(connection)) {
        const QString table = QString::fromUtf8(notice->extra).toLower();
        ++m_changes[table];
        PQfreemem(notice);
    }
}

quint64 PgEngine::changeCount(const QString &tableName)
{
    // A person's actions come far apart; a walk of many steps in one go asks every few milliseconds.
    if (!m_transactionOpen && (!m_sinceNotifications.isValid() || m_sinceNotifications.elapsed() >= 5)) {
        readNotifications();
        m_sinceNotifications.start();
    }
    return m_changes.value(tableName.toLower()) + m_reconnects;
}

void PgEngine::noteLocalChange(const QString &tableName)
{
    ++m_changes[tableName.toLower()];
}

bool PgEngine::serverTryLock(quint32 tableOid, qint64 key, LockMode mode)
{
    const QString function = mode == LockMode::Shared ? QStringLiteral("pg_try_advisory_lock_shared")
                                                      : QStringLiteral("pg_try_advisory_lock");
    PgResult query =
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
    try {
        m_connection->exec(QStringLiteral("SELECT %1(?, ?)").arg(function), {qint32(tableOid), qint32(key)},
                           QStringLiteral("Cannot unlock the record"));
    } catch (const Exception &) {
        // A session that failed was closed, and the server dropped its locks with it; one that
        // is still busy releases the lock when the holder unlocks again or the session ends.
    }
}

bool PgEngine::tryLock(const void *holder, quint32 tableOid, qint64 key, LockMode mode)
{
    if (key < 0 || key > std::numeric_limits<qint32>::max())
        throw EDBEngineError(
            QStringLiteral("The record key %1 is too large to be locked on the server").arg(key));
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
            const bool onServer = holding.onServer;
            m_holdings.removeAt(i);
            if (key == 0 && mode == LockMode::Shared) {
                // A cursor that lets its insert go no longer repeats a save that was lost.
                const auto itsInsert = [holder](const Write &write) {
                    return write.kind == WriteKind::Insert && write.inserter == holder;
                };
                m_landed.writes.removeIf(itsInsert);
                if (m_unknown)
                    m_unknown->writes.removeIf(itsInsert);
            }
            if (onServer) // a lock another desk took meanwhile is not this session's to release
                serverUnlock(tableOid, key, mode);
            bool stillHeld = false;
            for (const Holding &other : std::as_const(m_holdings))
                stillHeld = stillHeld || (other.tableOid == tableOid && other.key == key);
            if (!stillHeld)
                m_lostLocks.remove({tableOid, key});
            return;
        }
    }
}

qint64 PgEngine::beginTransaction(const QString &doing)
{
    PgConnection &connection = session(); // connects again first if it has to
    settleUnknownCommit();
    connection.exec(QStringLiteral("BEGIN"), {}, doing);
    m_transactionOpen = true;
    m_writes.clear();
    m_tablesWritten.clear();
    try {
        PgResult id = connection.exec(QStringLiteral("SELECT txid_current()"), {}, doing);
        id.next();
        return id.value(0).toLongLong();
    } catch (...) {
        m_transactionOpen = false;
        connection.execQuietly(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void PgEngine::noteWrite(WriteKind kind, quint32 tableOid, const QString &tableName, qint64 key)
{
    if (!m_tablesWritten.contains(tableName))
        m_tablesWritten.append(tableName);
    m_writes.append({kind, tableOid, key, kind == WriteKind::Insert ? m_inserter : nullptr});
}

std::optional<bool> PgEngine::askOutcome(qint64 xid)
{
    const QDeadlineTimer until(m_connection->answerTimeoutMs());
    while (true) {
        try {
            PgResult status = session().exec(QStringLiteral("SELECT txid_status(?)"), {xid},
                                             QStringLiteral("Cannot ask the server whether the save landed"));
            status.next();
            const QString text = status.value(0).toString();
            if (text == u"committed")
                return true;
            if (text != u"in progress")
                return false; // aborted, or so old that the server keeps no account of it
            // The session that committed has not ended on the server yet.
        } catch (const Exception &) {
            // The server is not back yet.
        }
        if (until.hasExpired())
            return std::nullopt;
        socketwait::pause(int(qMin<qint64>(200, until.remainingTime())));
    }
}

void PgEngine::settleUnknownCommit()
{
    if (!m_unknown)
        return;
    const std::optional<bool> landed = askOutcome(m_unknown->xid);
    if (!landed)
        throw EDBEngineError(
            QStringLiteral("The database server (%1) does not answer yet, so whether the last save landed is "
                           "still not known; nothing is saved until it answers")
                .arg(m_connection->server().describe()));
    if (*landed)
        m_landed = *m_unknown;
    m_unknown.reset();
}

void PgEngine::commitTransaction(qint64 xid, const QString &doing)
{
    m_transactionOpen = false;
    const QList<Write> writes = std::exchange(m_writes, {});
    try {
        m_connection->exec(QStringLiteral("COMMIT"), {}, doing);
    } catch (const EDBEngineError &) {
        if (!m_connection->lastFailureLostSession())
            throw; // refused: the server rolled it back
        // The answer was lost with the session (or never came): the server may have committed.
        const std::optional<bool> landed = askOutcome(xid);
        if (landed && *landed)
            return;
        if (landed)
            throw EDBEngineError(
                QStringLiteral("%1: the connection to the database server was lost during the save, "
                               "and the server did not keep it: nothing was saved")
                    .arg(doing));
        m_unknown = UnknownCommit{xid, writes};
        throw EDBEngineError(
            QStringLiteral("%1: the connection to the database server was lost during the save and the "
                           "server does not answer, so whether it kept the change is not known yet; saving "
                           "again is safe (the server is asked first, and nothing is saved twice)")
                .arg(doing));
    }
    // A repeated change or removal was met by now; a repeated insert waits for its cursor (and
    // one no cursor's new record made, as a roll call's entries, is never met as such).
    m_landed.writes.removeIf(
        [](const Write &write) { return write.kind != WriteKind::Insert || !write.inserter; });
}

std::optional<PgEngine::Write> PgEngine::landedWrite(WriteKind kind, quint32 tableOid, qint64 key)
{
    for (qsizetype i = 0; i < m_landed.writes.size(); ++i) {
        const Write write = m_landed.writes.at(i);
        if (write.kind != kind || write.tableOid != tableOid || (key >= 0 && write.key != key))
            continue;
        // An insert is met again only by the new record that wrote it, not by another cursor's.
        if (kind == WriteKind::Insert && (!write.inserter || write.inserter != m_inserter))
            continue;
        m_landed.writes.removeAt(i);
        return write;
    }
    return std::nullopt;
}

bool PgEngine::lockLost(quint32 tableOid, qint64 key) const
{
    return m_lostLocks.contains({tableOid, key});
}

} // namespace tivelmar
