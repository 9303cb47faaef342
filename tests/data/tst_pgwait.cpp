// What runs while a statement waits for the server on the program's thread (timers, queued calls,
// error boxes) never reaches the waiting connection: a close asked meanwhile comes after the
// statement, a statement asked meanwhile is refused, a box opens once the wait is over.

#include "boxanswerer.h"
#include "core/errors.h"
#include "core/eventwait.h"
#include "engines/postgres/pgconnection.h"
#include "failureof.h"
#include "owncluster.h"
#include "pgtestserver.h"
#include "programrun.h"
#include "testmain.h"
#include "toolkit/tapplication.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace tivelmar;

namespace {

// A server that takes connections (the system does, into its queue) and never says a word.
class SilentListener {
public:
    SilentListener()
        : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

} // namespace

class TestPgWait : public QObject {
    Q_OBJECT

private slots:
    void closeAskedDuringAConnectComesAfterIt();
    void timerAndQueuedCallDuringAStatementWaitTheirTurn();
    void errorBoxDuringAWaitOpensAfterIt();
    void longStatementOnALiveServerWaitsPastTheBound();
    void shortStepThatTheServerKeepsAtIsStoppedPastItsLimit();
    void cancelStopsTheStatementOnTheServer();
    void reportHeldByASlowServerIsWrittenPastTheBound();
    void serverWithoutFreeConnectionsIsNamedInWords();
};

void TestPgWait::closeAskedDuringAConnectComesAfterIt()
{
    // The connect waits its bound for a server that never answers.
    SilentListener silent;
    QVERIFY(silent.port() > 0);
    PgConnection connection(ServerConnection::parse(
        QStringLiteral(
            "host=127.0.0.1 port=%1 dbname=tivelmar user=tivelmar connect_timeout=1 sslmode=disable")
            .arg(silent.port())));
    int closesAsked = 0;
    QTimer::singleShot(100, this, [&] {
        ++closesAsked;
        connection.close();
    });
    QMetaObject::invokeMethod(
        this,
        [&] {
            ++closesAsked;
            connection.close();
        },
        Qt::QueuedConnection);
    const QString failure = test::failureOf([&] { connection.open(); });
    QCOMPARE(closesAsked, 2); // both came during the wait
    QVERIFY2(failure.contains(u"no answer within 1 s"), qPrintable(failure));
    QVERIFY2(!failure.contains(u"NULL"), qPrintable(failure));
    QVERIFY(!connection.isOpen());
}

void TestPgWait::timerAndQueuedCallDuringAStatementWaitTheirTurn()
{
    test::PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    PgConnection connection(server.connection());
    connection.open();
    QStringList refusals;
    bool closedDuringTheWait = false;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this,
            [&] { refusals.append(test::failureOf([&] { connection.exec(QStringLiteral("SELECT 1")); })); });
    timer.start();
    QMetaObject::invokeMethod(
        this,
        [&] {
            connection.close();
            closedDuringTheWait = !connection.isOpen();
        },
        Qt::QueuedConnection);
    PgResult answer = connection.exec(QStringLiteral("SELECT pg_sleep(0.4), 42"));
    timer.stop();
    QVERIFY(answer.next());
    QCOMPARE(answer.value(1).toInt(), 42);
    QVERIFY(!refusals.isEmpty());
    for (const QString &refusal : std::as_const(refusals))
        QVERIFY2(refusal.contains(u"still waiting for the answer to another action"), qPrintable(refusal));
    // The close asked during the wait came once the statement had its answer.
    QVERIFY(!closedDuringTheWait);
    QVERIFY(!connection.isOpen());
}

void TestPgWait::errorBoxDuringAWaitOpensAfterIt()
{
    test::PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    PgConnection connection(server.connection());
    connection.open();
    test::BoxAnswerer answerer;
    int boxesDuringTheWait = -1;
    QTimer::singleShot(50, this, [&] {
        TApplication::guard([] { throw EDBEngineError(QStringLiteral("Cannot do it: a failure")); });
        boxesDuringTheWait = int(answerer.boxes().size());
    });
    QTimer::singleShot(300, this, [&] {
        if (boxesDuringTheWait >= 0)
            boxesDuringTheWait = int(answerer.boxes().size());
    });
    connection.exec(QStringLiteral("SELECT pg_sleep(0.5)"));
    QCOMPARE(boxesDuringTheWait, 0);
    QTRY_VERIFY(answerer.answered());
    QCOMPARE(answerer.box().text, QStringLiteral("Cannot do it: a failure."));
}

void TestPgWait::longStatementOnALiveServerWaitsPastTheBound()
{
    test::PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    ServerConnection bounded = server.connection();
    bounded.answerTimeoutSeconds = 1;
    PgConnection connection(bounded);
    connection.allowLongWork();
    connection.open();
    QStringList shown;
    EventWait::setLongWaitListener([&](const QString &what) { shown.append(what); });
    // Three times the bound: the server is alive and at work, so the statement is waited for.
    PgResult answer = connection.exec(QStringLiteral("SELECT pg_sleep(3), 7"), {},
                                      QStringLiteral("Cannot read the long list"));
    EventWait::setLongWaitListener({});
    QVERIFY(answer.next());
    QCOMPARE(answer.value(1).toInt(), 7);
    // The wait was shown as a long one, and its end too.
    QVERIFY(shown.size() >= 2);
    QCOMPARE(shown.first(), QStringLiteral("Cannot read the long list"));
    QCOMPARE(shown.last(), QString());
}

void TestPgWait::shortStepThatTheServerKeepsAtIsStoppedPastItsLimit()
{
    test::PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    ServerConnection bounded = server.connection();
    bounded.answerTimeoutSeconds = 1;
    PgConnection connection(bounded);
    connection.open();
    // Far past the limit of a desk's step: the server says all along that it works on it.
    const QString failure = test::failureOf([&] {
        connection.exec(QStringLiteral("SELECT pg_sleep(60)"), {}, QStringLiteral("Cannot read the student"));
    });
    QVERIFY2(failure.startsWith(u"Cannot read the student: the database server says it is working on it") &&
                 failure.contains(u"within 4 s") && failure.contains(u"The server was asked to stop it"),
             qPrintable(failure));
    // The server answered the request to stop it: the session stays.
    PgResult after = connection.exec(QStringLiteral("SELECT 5"));
    QVERIFY(after.next());
    QCOMPARE(after.value(0).toInt(), 5);
}

void TestPgWait::cancelStopsTheStatementOnTheServer()
{
    test::PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    PgConnection connection(server.connection());
    connection.open();
    const PgResult pid = connection.exec(QStringLiteral("SELECT pg_backend_pid()"));
    QTimer::singleShot(300, this, [] { EventWait::cancel(); });
    const QString failure = test::failureOf([&] {
        connection.exec(QStringLiteral("SELECT pg_sleep(30)"), {}, QStringLiteral("Cannot make the report"));
    });
    QVERIFY2(failure.startsWith(u"Cannot make the report: stopped at the desk's request"),
             qPrintable(failure));
    // The session stays, and the server is no longer at the statement.
    PgResult after = connection.exec(QStringLiteral("SELECT 5"));
    QVERIFY(after.next());
    QCOMPARE(after.value(0).toInt(), 5);
    QCOMPARE(server
                 .scalar(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = ?"),
                         {const_cast<PgResult &>(pid).next() ? pid.value(0) : QVariant()})
                 .toString(),
             QStringLiteral("idle"));
}

void TestPgWait::reportHeldByASlowServerIsWrittenPastTheBound()
{
    test::PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    QVERIFY(server.exec(QStringLiteral("INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\") "
                                       "VALUES (1, 'Ana Lenta'), (2, 'Bia Lenta')")));
    // Every row the desk reads costs the server a second and a half: each statement of the report
    // takes longer than the bound of one second.
    ServerConnection desk = server.addRole(QStringLiteral("desk_slow"), QStringLiteral("s3nha"), false);
    QVERIFY(server.exec(QStringLiteral("ALTER TABLE \"Alunos\" ENABLE ROW LEVEL SECURITY")));
    QVERIFY(
        server.exec(QStringLiteral("CREATE POLICY slow ON \"Alunos\" USING (pg_sleep(1.5) IS NOT NULL)")));
    desk.answerTimeoutSeconds = 1;
    QTemporaryDir root;
    QProcessEnvironment environment = test::environmentWithoutScreen();
    environment.insert(QStringLiteral("TIVELMAR_ROOT"), root.path());
    environment.insert(QStringLiteral("TIVELMAR_DATABASE"), desk.connectionString());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const test::ProgramRun init =
        test::runToEnd(QStringLiteral(TIVELMAR_DB_TOOL), {QStringLiteral("init")}, environment);
    QVERIFY2(init.exitCode == 0, init.err.constData());
    const QString pdf = root.filePath(QStringLiteral("alunos.pdf"));
    const test::ProgramRun report =
        test::runToEnd(QStringLiteral(TIVELMAR_DB_TOOL),
                       {QStringLiteral("report"), QStringLiteral("reportalunos"), pdf}, environment);
    QVERIFY2(report.exitCode == 0, report.err.constData());
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void TestPgWait::serverWithoutFreeConnectionsIsNamedInWords()
{
    TIVELMAR_OWN_CLUSTER(cluster);
    {
        PgConnection admin(ServerConnection::parse(cluster.connectionString()));
        admin.open();
        // Three of the five are the superuser's: two desks fill the server.
        admin.execOnce(QStringLiteral("ALTER SYSTEM SET max_connections = 5"));
    }
    QVERIFY(cluster.restart());
    test::PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    const ServerConnection desk = server.addRole(QStringLiteral("desk_many"), QStringLiteral("s3nha"), true);
    std::vector<std::unique_ptr<PgConnection>> desks;
    QString refused;
    for (int i = 0; i < 4 && refused.isEmpty(); ++i) {
        desks.push_back(std::make_unique<PgConnection>(desk));
        refused = test::failureOf([&] { desks.back()->open(); });
    }
    QVERIFY2(refused.contains(u"accepts no more connections: raise max_connections"), qPrintable(refused));
}

TIVELMAR_TEST_MAIN(TestPgWait)
#include "tst_pgwait.moc"
