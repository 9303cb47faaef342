#include "engines/postgres/pgconnection.h"

#include "core/errors.h"
#include "core/eventwait.h"
#include "engines/postgres/socketwait.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSet>
#include <libpq-fe.h>
#include <locale.h>
#include <thread>
#include <vector>

namespace tivelmar {

namespace {

// libpq words its own failures, and the system's socket errors, in the desk's language; the
// engine tells connection failures apart by those words (and its messages are English), so libpq
// works in the C locale while it connects.
class CLocaleScope {
public:
    CLocaleScope()
        : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
        , m_previous(m_c ? uselocale(m_c) : locale_t(nullptr))
    {}
    ~CLocaleScope()
    {
        if (!m_c)
            return;
        uselocale(m_previous);
        freelocale(m_c);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t m_c;
    locale_t m_previous;
};

// The server's text without its detail and hint lines.
QString firstLine(const QString &text)
{
    QString line = text.section(u'\n', 0, 0).trimmed();
    if (line.isEmpty())
        line = text.trimmed();
    return line;
}

// sql with each '?' outside quoted text and quoted names numbered as the server's $1, $2...
QByteArray numbered(const QString &sql, int *count)
{
    QString text;
    text.reserve(sql.size() + 16);
    int next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            text += u'$' + QString::number(++next);
            continue;
        }
        text += c;
    }
    *count = next;
    return text.toUtf8();
}

// The server's type for a value where the value alone says it; text and dates are left for the
// server to take as the place they stand in wants.
Oid parameterType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return 701; // float8
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return 20; // int8
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return 23; // int4
    case QMetaType::Bool:
        return 16;
    default:
        return 0;
    }
}

// The values of a statement as libpq takes them; the texts live as long as the object.
struct Parameters {
    explicit Parameters(const QVariantList &values)
    {
        texts.reserve(values.size());
        for (const QVariant &value : values) {
            bool isNull = false;
            texts.append(PgResult::parameterText(value, &isNull));
            types.push_back(parameterType(value));
            nulls.push_back(isNull);
        }
        for (qsizetype i = 0; i < texts.size(); ++i)
            pointers.push_back(nulls[i] ? nullptr : texts.at(i).constData());
    }
    int count() const { return int(pointers.size()); }
    QList<QByteArray> texts;
    std::vector<Oid> types;
    std::vector<bool> nulls;
    std::vector<const char *> pointers;
};

// How many prepared statements one session keeps; statements beyond run unprepared.
constexpr int preparedLimit = 256;
// How long a statement that was asked to stop may take to say so before the session is dropped.
constexpr int cancelGraceMs = 1000;

} // namespace

// Marks the session as waiting for the server; a second statement meanwhile (from a timer or a
// repaint that the wait lets run) is refused instead of mixing into the answer under way.
class PgConnection::BusyGuard {
public:
    explicit BusyGuard(PgConnection &connection)
        : m_connection(connection)
    {
        if (connection.m_busy)
            throw EDBEngineError(QStringLiteral("The connection to the database server (%1) is still waiting "
                                                "for the answer to another action; try again when it is done")
                                     .arg(connection.m_server.describe()));
        connection.m_busy = true;
    }
    ~BusyGuard()
    {
        m_connection.m_busy = false;
        if (m_connection.m_closeWhenDone)
            m_connection.drop();
    }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    PgConnection &m_connection;
};

PgConnection::PgConnection(ServerConnection server, QString purpose)
    : m_server(std::move(server))
    , m_purpose(std::move(purpose))
    , m_answerTimeoutMs(qMax(1, m_server.answerTimeoutSeconds) * 1000)
{}

PgConnection::~PgConnection()
{
    drop();
}

qint64 PgConnection::deadline() const
{
    return m_answerTimeoutMs;
}

QString PgConnection::connectOnce()
{
    QList<QByteArray> keywords;
    QList<QByteArray> values;
    const auto add = [&](const char *keyword, const QString &value) {
        keywords.append(keyword);
        values.append(value.toUtf8());
    };
    if (!m_server.host.isEmpty())
        add("host", m_server.host);
    if (m_server.port > 0)
        add("port", QString::number(m_server.port));
    add("dbname", m_server.database);
    if (!m_server.user.isEmpty())
        add("user", m_server.user);
    QSet<QString> given;
    for (const auto &[keyword, value] : m_server.options) {
        keywords.append(keyword.toUtf8());
        values.append(value.toUtf8());
        given.insert(keyword);
    }
    // Unless told otherwise: give up on a server that does not answer within the answer timeout,
    // and notice a network that went dead under a session (over TCP) within seconds, not minutes.
    const std::pair<const char *, QString> defaults[] = {
        {"connect_timeout", QString::number(qMax(2, m_answerTimeoutMs / 1000))},
        {"keepalives_idle", QStringLiteral("5")},
        {"keepalives_interval", QStringLiteral("2")},
        {"keepalives_count", QStringLiteral("2")},
        {"tcp_user_timeout", QStringLiteral("10000")},
        {"application_name", m_purpose}};
    for (const auto &[keyword, value] : defaults)
        if (!given.contains(QString::fromLatin1(keyword)))
            add(keyword, value);
    // The session's settings travel with the login: no statement after it.
    add("client_encoding", QStringLiteral("UTF8"));
    // The server's side of the link: a desk whose network went silent loses its session, and so its
    // record locks, within 40 s (keepalives after 10 s idle, 5 s apart, 4 unanswered; 30 s for data
    // sent and never acknowledged), not after the system's two hours.
    add("options",
        QStringLiteral("-c DateStyle=ISO -c client_min_messages=warning -c lock_timeout=%1 "
                       "-c statement_timeout=0 -c extra_float_digits=1 -c tcp_keepalives_idle=10 "
                       "-c tcp_keepalives_interval=5 -c tcp_keepalives_count=4 -c tcp_user_timeout=30000")
            .arg(qMax(1, m_lockTimeoutMs)));
    std::vector<const char *> keywordPointers;
    std::vector<const char *> valuePointers;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        keywordPointers.push_back(keywords.at(i).constData());
        valuePointers.push_back(values.at(i).constData());
    }
    keywordPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);

    const QString where = m_server.describe();
    int connectSeconds = qMax(2, m_answerTimeoutMs / 1000);
    for (const auto &[keyword, value] : m_server.options)
        if (keyword == u"connect_timeout")
            connectSeconds = qMax(1, value.toInt());
    const QDeadlineTimer until(m_connectBoundMs > 0 ? qint64(m_connectBoundMs)
                                                    : qint64(connectSeconds) * 1000);
    m_conn = [&] {
        const CLocaleScope english;
        return PQconnectStartParams(keywordPointers.data(), valuePointers.data(), 0);
    }();
    if (!m_conn)
        return QStringLiteral("Cannot connect to the database server (%1): out of memory").arg(where);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    bool expired = PQstatus(m_conn) == CONNECTION_BAD;
    while (!expired && polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        if (!socketwait::wait(PQsocket(m_conn), polling == PGRES_POLLING_WRITING, until)) {
            expired = true;
            break;
        }
        const CLocaleScope english;
        polling = PQconnectPoll(m_conn);
    }
    if (!expired && polling == PGRES_POLLING_OK) {
        PQsetnonblocking(m_conn, 1);
        // What the server says besides answers (a notice, the reason it ends a session) is for
        // the statement that meets it to report, never printed on standard error.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
        return {};
    }
    const QString text = expired && PQstatus(m_conn) != CONNECTION_BAD
                             ? QStringLiteral("timeout expired: no answer within %1 s").arg(connectSeconds)
                             : QString::fromUtf8(PQerrorMessage(m_conn));
    if (text.contains(QStringLiteral("password authentication failed")))
        return QStringLiteral("The database server refused the login (%1): the password is wrong; the "
                              "password comes from ~/.pgpass or the file PGPASSFILE names")
            .arg(where);
    if (text.contains(QStringLiteral("no password supplied")))
        return QStringLiteral("The database server asks for a password (%1) and none is given: put it in "
                              "~/.pgpass or the file PGPASSFILE names")
            .arg(where);
    // Every slot taken: each desk holds one connection, and one more while it runs a report.
    if (text.contains(QStringLiteral("too many clients already")) ||
        text.contains(QStringLiteral("remaining connection slots are reserved")))
        return QStringLiteral("The database server (%1) accepts no more connections: raise max_connections "
                              "in its postgresql.conf (one per desk, and one more for each report running)")
            .arg(where);
    if (text.contains(QStringLiteral("too many connections for")))
        return QStringLiteral("The database server (%1) accepts no more connections for this database or "
                              "user: raise its connection limit (one per desk, and one more for each report "
                              "running)")
            .arg(where);
    if (text.contains(QStringLiteral("does not exist")) && text.contains(QStringLiteral("database")))
        return QStringLiteral("The database server has no such database (%1): %2")
            .arg(where, firstLine(text));
    if (text.contains(QStringLiteral("role")) && text.contains(QStringLiteral("does not exist")))
        return QStringLiteral("The database server knows no such user (%1): %2").arg(where, firstLine(text));
    if (text.contains(QStringLiteral("timeout expired")))
        return QStringLiteral("Cannot reach the database server (%1): the server does not answer (%2)")
            .arg(where, firstLine(text));
    if (text.contains(QStringLiteral("Connection refused")) ||
        text.contains(QStringLiteral("No such file or directory")) ||
        text.contains(QStringLiteral("could not translate host name")) ||
        text.contains(QStringLiteral("could not connect")) ||
        text.contains(QStringLiteral("the database system is")))
        return QStringLiteral("Cannot reach the database server (%1): %2").arg(where, firstLine(text));
    return QStringLiteral("Cannot connect to the database server (%1): %2").arg(where, firstLine(text));
}

void PgConnection::open(int lockTimeoutMs)
{
    // The guard first: a wait of this session under way refuses the new connection instead of
    // having its connection freed under it.
    const BusyGuard busy(*this);
    m_lockTimeoutMs = lockTimeoutMs;
    drop();
    const QString refused = connectOnce();
    if (!refused.isEmpty()) {
        drop();
        throw EDBEngineError(refused);
    }
}

void PgConnection::reopen()
{
    open(m_lockTimeoutMs);
}

void PgConnection::close()
{
    // Asked from inside a wait of this session (a timer, a queued call): the session goes once
    // the statement under way is done, never under the libpq calls that wait on it.
    if (m_busy) {
        m_closeWhenDone = true;
        return;
    }
    drop();
}

void PgConnection::drop()
{
    m_closeWhenDone = false;
    m_prepared.clear();
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool PgConnection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool PgConnection::lost()
{
    if (!m_conn)
        return true;
    // A server that ended the session may have closed the socket without libpq reading it yet.
    if (PQstatus(m_conn) != CONNECTION_BAD && !m_busy && !PQisBusy(m_conn))
        PQconsumeInput(m_conn);
    return PQstatus(m_conn) == CONNECTION_BAD;
}

void PgConnection::flush(const QString &doing, const QDeadlineTimer &until)
{
    // The session does not block on its socket: a server that takes nothing more is waited for
    // no longer than a statement's answer.
    while (true) {
        const int rc = PQflush(m_conn);
        if (rc == 0)
            return;
        if (rc < 0)
            fail(doing, sessionFailure());
        if (!socketwait::wait(PQsocket(m_conn), true, until))
            timedOut(doing);
        if (!PQconsumeInput(m_conn))
            fail(doing, sessionFailure());
    }
}

PgConnection::Failure PgConnection::sessionFailure()
{
    Failure failure;
    failure.text = firstLine(QString::fromUtf8(PQerrorMessage(m_conn)));
    if (failure.text.isEmpty())
        failure.text = QStringLiteral("the server closed the connection");
    failure.lost = PQstatus(m_conn) == CONNECTION_BAD;
    return failure;
}

PgConnection::Failure PgConnection::failureOf(pg_result *result)
{
    Failure failure;
    failure.code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    failure.text = firstLine(QString::fromUtf8(PQresultErrorMessage(result)));
    // The server ends the session with these (shut down, restarted, crashed, starting up) before
    // it closes the socket, which libpq may not have noticed yet; class 08 is a broken connection.
    failure.lost = failure.code.startsWith(QStringLiteral("08")) || failure.code == u"57P01" ||
                   failure.code == u"57P02" || failure.code == u"57P03" || failure.code.isEmpty() ||
                   PQstatus(m_conn) == CONNECTION_BAD;
    if (failure.code.isEmpty() && failure.text.isEmpty())
        failure.text = QStringLiteral("the server closed the connection");
    return failure;
}

int PgConnection::silenceBoundMs() const
{
    return qMax(250, m_answerTimeoutMs / 2);
}

void PgConnection::waitForAnswer(const QString &doing, const QDeadlineTimer &limit)
{
    // The bound asks whether the server is alive, not whether the statement is done: after half
    // the bound without a word, a second session asks the server whether this session's
    // statement is still at work. It is: the wait goes on (shown as a long one), for a short step
    // until its limit. No answer to that either within the other half: the server is named as
    // not answering.
    const EventWait waiting; // one wait, however many turns it takes
    const auto nextSilence = [&] {
        return limit.isForever() ? QDeadlineTimer(silenceBoundMs())
                                 : QDeadlineTimer(qMin<qint64>(silenceBoundMs(), limit.remainingTime()));
    };
    QDeadlineTimer silence = nextSilence();
    while (!socketwait::wait(PQsocket(m_conn), false, silence)) {
        if (!serverWorksOnIt())
            timedOut(doing);
        // The server's word that it works on it does not hold for a process of its that hangs
        // alone (stopped, stuck in the kernel): the session's other processes answer for it.
        if (limit.hasExpired())
            timedOut(doing, true);
        EventWait::noteLongWait(doing.isEmpty() ? QStringLiteral("The database server is working") : doing);
        silence = nextSilence();
    }
}

bool PgConnection::isShortWork() const
{
    return !m_longWork && !m_copying && !m_isProbe &&
           m_answerTimeoutMs <= qMax(1, m_server.answerTimeoutSeconds) * 1000 && !EventWait::inputTarget();
}

bool PgConnection::serverWorksOnIt()
{
    const int pid = PQbackendPID(m_conn);
    if (m_isProbe || pid <= 0)
        return false;
    try {
        if (!m_probe) {
            m_probe = std::make_unique<PgConnection>(m_server, QStringLiteral("tivelmar-probe"));
            m_probe->m_isProbe = true;
            m_probe->m_connectBoundMs = silenceBoundMs();
            m_probe->setAnswerTimeoutMs(silenceBoundMs());
        }
        if (!m_probe->isOpen())
            m_probe->open();
        PgResult state = m_probe->execOnce(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = ?"),
                                           {pid}, QStringLiteral("Cannot ask the server how it does"));
        return state.next() && state.value(0).toString() == u"active";
    } catch (const Exception &) {
        m_probe.reset();
        return false;
    }
}

void PgConnection::askToStop()
{
    if (!m_busy || !m_conn)
        return;
    // The request waits for the server, so it goes from a thread of its own; the statement then
    // ends with the server's "canceling statement" and the session stays.
    if (PGcancel *cancel = PQgetCancel(m_conn)) {
        m_stopAsked = true;
        std::thread([cancel] {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }).detach();
    }
}

PgResult PgConnection::collect(const QString &doing)
{
    const QDeadlineTimer until(deadline());
    const QDeadlineTimer limit = isShortWork() ? QDeadlineTimer(shortWorkLimitMs()) : QDeadlineTimer::Forever;
    flush(doing, until);
    // Long work may be stopped by the person (EventWait::cancel): on the server too.
    const EventWait::Cancellable stoppable([this] { askToStop(); });
    PgResult last;
    std::optional<Failure> failure;
    while (true) {
        // The answer is waited for before it is read: no read that can only find nothing yet.
        while (PQisBusy(m_conn)) {
            waitForAnswer(doing, limit);
            if (!PQconsumeInput(m_conn))
                fail(doing, sessionFailure());
        }
        pg_result *result = PQgetResult(m_conn);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
            return PgResult(result); // the caller moves the rows
        }
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            if (!failure)
                failure = failureOf(result);
            PQclear(result);
            if (PQstatus(m_conn) == CONNECTION_BAD)
                break;
            continue;
        }
        last = PgResult(result);
    }
    if (failure)
        fail(doing, *failure);
    if (PQstatus(m_conn) == CONNECTION_BAD)
        fail(doing, sessionFailure());
    return last;
}

void PgConnection::timedOut(const QString &doing, bool pastLimit)
{
    if (m_isProbe) { // a question about another session: no more waiting on this one
        drop();
        Failure failure;
        failure.timedOut = true;
        failure.lost = true;
        fail(doing, failure);
    }
    // Ask the server to stop the statement: a server that is only slow says so at once and the
    // session stays. The request waits for the server, so it goes from a thread of its own.
    if (PGcancel *cancel = PQgetCancel(m_conn)) {
        std::thread([cancel] {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }).detach();
        const QDeadlineTimer grace(cancelGraceMs);
        bool answered = true;
        while (answered && PQisBusy(m_conn)) {
            answered = PQconsumeInput(m_conn) &&
                       (!PQisBusy(m_conn) || socketwait::wait(PQsocket(m_conn), false, grace));
        }
        if (answered && PQstatus(m_conn) == CONNECTION_OK) {
            while (pg_result *result = PQgetResult(m_conn))
                PQclear(result);
        } else {
            drop();
        }
    } else {
        drop();
    }
    Failure failure;
    failure.timedOut = true;
    failure.pastLimit = pastLimit;
    failure.lost = !isOpen();
    fail(doing, failure);
}

QString PgConnection::describe(const Failure &failure) const
{
    const QString &code = failure.code;
    if (code == u"57014" && m_stopAsked)
        return QStringLiteral("stopped at the desk's request; nothing of it was kept");
    if (code == u"42501")
        return QStringLiteral("the database user has no right to do this (%1)").arg(failure.text);
    if (code == u"55P03")
        return QStringLiteral("another desk holds a lock on it; try again in a moment (%1)")
            .arg(failure.text);
    if (code == u"42P01")
        return QStringLiteral("a table is missing on the server (%1); 'tivelmar-db init' makes it")
            .arg(failure.text);
    if (code == u"42703")
        return QStringLiteral("a field is missing on the server (%1)").arg(failure.text);
    return failure.text;
}

void PgConnection::fail(const QString &doingText, const Failure &failure)
{
    const QString doing =
        doingText.isEmpty() ? QStringLiteral("The database server refused a statement") : doingText;
    m_lastLost = failure.lost || failure.timedOut;
    m_lastTimedOut = failure.timedOut;
    if (failure.pastLimit)
        throw EDBEngineError(
            QStringLiteral("%1: the database server says it is working on it, but nothing came "
                           "back within %2 s, far longer than such a step takes (its process "
                           "for this desk may hang); it was stopped. %3")
                .arg(doing)
                .arg(shortWorkLimitMs() / 1000.0)
                .arg(failure.lost ? QStringLiteral("The next action connects again.")
                                  : QStringLiteral("The server was asked to stop it.")));
    if (failure.timedOut)
        throw EDBEngineError(QStringLiteral("%1: the database server does not answer; nothing came back "
                                            "within %2 s. %3")
                                 .arg(doing)
                                 .arg(m_answerTimeoutMs / 1000.0)
                                 .arg(failure.lost ? QStringLiteral("The next action connects again.")
                                                   : QStringLiteral("The server was asked to stop it.")));
    if (failure.lost) {
        drop(); // the next action connects again
        const QString why = failure.code == u"57P01" || failure.code == u"57P02"
                                ? QStringLiteral("the server was stopped or restarted")
                                : failure.text;
        throw EDBEngineError(QStringLiteral("%1: the connection to the database server was lost (%2); "
                                            "the next action connects again")
                                 .arg(doing, why));
    }
    throw EDBEngineError(QStringLiteral("%1: %2").arg(doing, describe(failure)));
}

PgResult PgConnection::run(const QString &sql, const QVariantList &values, const QString &doing, bool prepare,
                           bool binary)
{
    m_stopAsked = false;
    m_lastLost = false;
    m_lastTimedOut = false;
    if (!isOpen()) {
        Failure failure;
        failure.lost = true;
        failure.text = QStringLiteral("not connected");
        fail(doing, failure);
    }
    const BusyGuard busy(*this);
    if (values.isEmpty() && !prepare && !binary) {
        if (!PQsendQuery(m_conn, sql.toUtf8().constData()))
            fail(doing, sessionFailure());
        return collect(doing);
    }
    const Parameters parameters(values);
    if (prepare) {
        auto found = m_prepared.find(sql);
        if (found == m_prepared.end() && m_prepared.size() < preparedLimit) {
            Prepared statement;
            statement.name = "tivelmar_" + QByteArray::number(m_prepared.size() + 1);
            const QByteArray text = numbered(sql, &statement.parameters);
            if (!PQsendPrepare(m_conn, statement.name.constData(), text.constData(), parameters.count(),
                               parameters.types.data()))
                fail(doing, sessionFailure());
            collect(doing);
            found = m_prepared.insert(sql, statement);
        }
        if (found != m_prepared.end()) {
            if (!PQsendQueryPrepared(m_conn, found->name.constData(), parameters.count(),
                                     parameters.pointers.data(), nullptr, nullptr, binary ? 1 : 0))
                fail(doing, sessionFailure());
            return collect(doing);
        }
    }
    int count = 0;
    const QByteArray text = numbered(sql, &count);
    if (!PQsendQueryParams(m_conn, text.constData(), parameters.count(), parameters.types.data(),
                           parameters.pointers.data(), nullptr, nullptr, binary ? 1 : 0))
        fail(doing, sessionFailure());
    return collect(doing);
}

PgResult PgConnection::exec(const QString &sql, const QVariantList &values, const QString &doing)
{
    return run(sql, values, doing, !values.isEmpty());
}

PgResult PgConnection::execBinary(const QString &sql, const QVariantList &values, const QString &doing)
{
    return run(sql, values, doing, true, true);
}

PgResult PgConnection::execBinaryOnce(const QString &sql, const QVariantList &values, const QString &doing)
{
    return run(sql, values, doing, false, true);
}

PgResult PgConnection::execOnce(const QString &sql, const QVariantList &values, const QString &doing)
{
    return run(sql, values, doing, false);
}

void PgConnection::execQuietly(const QString &sql) noexcept
{
    try {
        if (isOpen() && !m_busy)
            run(sql, {}, {}, false);
    } catch (const Exception &) {
        // A session that failed here is closed; the server rolls back what it held.
    }
}

void PgConnection::copyOut(const QString &sql, const QString &doing,
                           const std::function<void(QByteArrayView)> &row)
{
    // A whole table's stream: long work.
    m_copying = true;
    const auto copied = qScopeGuard([this] { m_copying = false; });
    PgResult started = run(sql, {}, doing, false);
    if (!started.handle() || PQresultStatus(started.handle()) != PGRES_COPY_OUT)
        throw EDBEngineError(QStringLiteral("%1: the server did not start the copy").arg(doing));
    const BusyGuard busy(*this);
    const EventWait::Cancellable stoppable([this] { askToStop(); });
    while (true) {
        char *buffer = nullptr;
        int length = PQgetCopyData(m_conn, &buffer, 1);
        if (length == 0) {
            waitForAnswer(doing);
            if (!PQconsumeInput(m_conn))
                fail(doing, sessionFailure());
            continue;
        }
        if (length == -1)
            break;
        if (length < 0)
            fail(doing, sessionFailure());
        try {
            row(QByteArrayView(buffer, length));
        } catch (...) {
            PQfreemem(buffer);
            drop(); // the copy cannot be stopped halfway on the session
            throw;
        }
        PQfreemem(buffer);
    }
    collect(doing);
}

void PgConnection::copyIn(const QString &sql, const QString &doing,
                          const std::function<bool(QByteArray &)> &next)
{
    m_copying = true;
    const auto copied = qScopeGuard([this] { m_copying = false; });
    PgResult started = run(sql, {}, doing, false);
    if (!started.handle() || PQresultStatus(started.handle()) != PGRES_COPY_IN)
        throw EDBEngineError(QStringLiteral("%1: the server did not start the copy").arg(doing));
    const BusyGuard busy(*this);
    QByteArray buffer;
    bool more = true;
    while (more) {
        buffer.resize(0); // keeps its room for the next batch
        try {
            more = next(buffer);
        } catch (...) {
            PQputCopyEnd(m_conn, "the program stopped the copy");
            while (pg_result *result = PQgetResult(m_conn))
                PQclear(result);
            throw;
        }
        const QDeadlineTimer until(deadline());
        while (!buffer.isEmpty()) {
            const int rc = PQputCopyData(m_conn, buffer.constData(), int(buffer.size()));
            if (rc == 1)
                break;
            if (rc < 0)
                fail(doing, sessionFailure());
            flush(doing, until);
        }
        if (buffer.size() > 65536)
            flush(doing, until);
    }
    while (true) {
        const int rc = PQputCopyEnd(m_conn, nullptr);
        if (rc == 1)
            break;
        if (rc < 0)
            fail(doing, sessionFailure());
        flush(doing, QDeadlineTimer(deadline()));
    }
    collect(doing);
}

} // namespace tivelmar
