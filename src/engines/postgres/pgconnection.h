#pragma once

#include "engines/postgres/pgresult.h"
#include "storage/serverconnection.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

struct pg_conn;

namespace tivelmar {

/// One session with a PostgreSQL server through libpq; closed with the object. Values travel as
/// parameters of the statement, never inside its text; a statement with values is prepared on
/// the session the first time and executed by name after. Every wait on the server is bounded
/// by the connection's answer timeout, which asks whether the server is alive (a second session
/// asks the server whether the statement is still at work), never whether the statement is done:
/// while it waits on the program's main thread, the event loop goes on (timers and repaints, user
/// input held back but for the window of long work, see EventWait), a second statement on the
/// same session meanwhile is refused, and EventWait::cancel() stops the statement on the server. Errors are
/// EDBEngineError in plain words (server not reachable or not answering, login refused, no such database,
/// connection lost), without a cursor name.
class PgConnection {
public:
    /// Does not connect yet; open() does. purpose names the connection in the server's list
    /// of sessions (application_name), e.g. "tivelmar" or "tivelmar-db".
    explicit PgConnection(ServerConnection server, QString purpose = QStringLiteral("tivelmar"));
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    /// Connects (waiting at most the answer timeout unless the connection string gives
    /// connect_timeout) with the session set up in the same exchange: lock_timeout as given,
    /// UTF-8 text, ISO dates. Throws EDBEngineError saying what failed.
    void open(int lockTimeoutMs = 2000);
    /// Drops the session (the server releases its locks) and connects again.
    void reopen();
    /// Drops the session; asked while a statement of it waits (from a timer or a queued call that
    /// the wait let run), the session goes once that statement is done.
    void close();
    bool isOpen() const;
    const ServerConnection &server() const { return m_server; }

    /// How long a statement may wait for the server's answer (the server setting's by default);
    /// maintenance work that keeps the server busy longer sets more.
    int answerTimeoutMs() const { return m_answerTimeoutMs; }
    void setAnswerTimeoutMs(int milliseconds) { m_answerTimeoutMs = qMax(1, milliseconds); }
    /// For bulk work (copies, restores): rebuilding the indexes of a large table keeps the server
    /// busy for minutes without a word, so the bound is that of such work (15 minutes).
    void allowBulkWork() { m_answerTimeoutMs = qMax(m_answerTimeoutMs, 15 * 60 * 1000); }
    /// For a session of long reads (a report's snapshot stream): its statements wait for as long
    /// as the server works on them. On other sessions a statement is a desk's short step (a read
    /// by key, a write of a save, a lock) unless it is a copy, its bound was raised for bulk work
    /// or a window of long work with its Cancel is up: past shortWorkLimitMs() it is stopped even
    /// though the server says it works on it (its process for this session may hang on its own).
    void allowLongWork() { m_longWork = true; }
    int shortWorkLimitMs() const { return 4 * m_answerTimeoutMs; }

    /// Runs one statement with values for its '?' marks (outside quoted text and names), prepared
    /// on the session when it has values; throws "<doing>: why" when it fails.
    PgResult exec(const QString &sql, const QVariantList &values = {}, const QString &doing = {});
    /// The same, prepared, with the rows in the server's binary form (PgResult::fromBinary): numbers
    /// come without a round through their text. Every column must be of a type fromBinary reads.
    PgResult execBinary(const QString &sql, const QVariantList &values, const QString &doing);
    /// The same, never prepared (a cursor's FETCH; a search, which the server plans for its values).
    PgResult execBinaryOnce(const QString &sql, const QVariantList &values, const QString &doing);
    /// The same as exec, never prepared (statements run once: the catalogue, maintenance).
    PgResult execOnce(const QString &sql, const QVariantList &values = {}, const QString &doing = {});
    /// Runs a statement without values and without an answer worth reading; never throws (a
    /// rollback on the way out of a failure). A lost session is closed.
    void execQuietly(const QString &sql) noexcept;

    /// COPY ... TO STDOUT: hands each row's text to row (in the server's COPY text format).
    void copyOut(const QString &sql, const QString &doing, const std::function<void(QByteArrayView)> &row);
    /// COPY ... FROM STDIN: next() fills the buffer with more data (whole rows in COPY text
    /// format) and returns false at the end. Throws what the server says when it refuses a row.
    void copyIn(const QString &sql, const QString &doing, const std::function<bool(QByteArray &)> &next);

    /// Whether the session is gone (libpq has lost the server).
    bool lost();
    /// Whether a statement is waiting for the server on this session.
    bool busy() const { return m_busy; }
    /// libpq's connection; nullptr when not connected.
    pg_conn *libpqHandle() const { return m_conn; }

    /// Whether the last failure of a statement left the session gone or not answering (closed).
    bool lastFailureLostSession() const { return m_lastLost; }
    /// Whether the last failure was a server that did not answer in time.
    bool lastFailureTimedOut() const { return m_lastTimedOut; }

private:
    struct Failure {
        QString code; // SQLSTATE; empty when the session failed
        QString text;
        bool lost = false;
        bool timedOut = false;
        bool pastLimit = false;
    };
    struct Prepared {
        QByteArray name;
        int parameters = 0;
    };
    class BusyGuard;

    QString connectOnce(); // the refusal in plain words, empty when connected
    void drop();           // closes at once
    // Sends nothing; waits for the answer under way and returns its last result.
    PgResult collect(const QString &doing);
    PgResult run(const QString &sql, const QVariantList &values, const QString &doing, bool prepare,
                 bool binary = false);
    // Sends what libpq holds, waiting for the socket at most until the deadline.
    void flush(const QString &doing, const QDeadlineTimer &until);
    // pastLimit: the server said it worked on a short step for longer than such a step takes.
    [[noreturn]] void timedOut(const QString &doing, bool pastLimit = false);
    // Waits for the answer under way while the server is alive and at work on it, for a short
    // step at most until limit.
    void waitForAnswer(const QString &doing, const QDeadlineTimer &limit = QDeadlineTimer::Forever);
    bool isShortWork() const;
    int silenceBoundMs() const;
    // Whether the server says, on a session of its own, that this session's statement is at work.
    bool serverWorksOnIt();
    void askToStop();
    [[noreturn]] void fail(const QString &doing, const Failure &failure);
    Failure failureOf(pg_result *result);
    Failure sessionFailure();
    QString describe(const Failure &failure) const;
    qint64 deadline() const;

    ServerConnection m_server;
    QString m_purpose;
    pg_conn *m_conn = nullptr;
    int m_lockTimeoutMs = 2000;
    int m_answerTimeoutMs = 5000;
    bool m_busy = false;
    bool m_closeWhenDone = false; // close() was asked during a wait
    bool m_stopAsked = false;     // the person stopped the statement under way
    bool m_isProbe = false;       // asks the server about another session
    bool m_longWork = false;      // see allowLongWork()
    bool m_copying = false;       // a COPY stream is under way
    int m_connectBoundMs = 0;     // a connect's own bound, when shorter than the answer's
    std::unique_ptr<PgConnection> m_probe;
    bool m_lastLost = false;
    bool m_lastTimedOut = false;
    QHash<QString, Prepared> m_prepared;
};

} // namespace tivelmar
