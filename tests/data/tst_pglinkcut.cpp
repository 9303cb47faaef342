// A desk whose network link goes silent (its packets dropped, as a cable pulled or a switch gone
// would): the server frees its record lock within a minute, another desk may edit the record, and
// when the link comes back the silent desk hears that its lock was lost before its Post decides.
// The desk runs in a network namespace of the test's own, linked to the server by a veth pair,
// its packets dropped by nftables. Needs root, ip and nft; skips cleanly without them.

#include "core/errors.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/postgres/pgconnection.h"
#include "failureof.h"
#include "otherprogram.h"
#include "owncluster.h"
#include "pgtestserver.h"
#include "storage/serverconnection.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace tivelmar;

namespace {

bool run(const QStringList &command, QString *error = nullptr)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    const bool ok = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (!ok && error)
        *error = command.join(u' ') + QStringLiteral(": ") +
                 QString::fromLocal8Bit(process.readAllStandardError());
    return ok;
}

// A network namespace joined to this one by a veth pair: the server side at .1, the desk's at .2.
class DeskNetwork {
public:
    DeskNetwork()
        : m_id(QString::number(::getpid() % 100000))
        , m_namespace(QStringLiteral("tvdesk") + m_id)
        , m_subnet(QStringLiteral("10.77.%1.").arg(::getpid() % 250))
    {
        const QString host = QStringLiteral("tvh") + m_id;
        const QString desk = QStringLiteral("tvd") + m_id;
        const QString inside = QStringLiteral("netns exec %1 ").arg(m_namespace);
        m_ready = run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), m_namespace},
                      &m_error);
        if (!m_ready)
            return;
        m_made = true;
        const QStringList steps{
            QStringLiteral("link add %1 type veth peer name %2").arg(host, desk),
            QStringLiteral("link set %1 netns %2").arg(desk, m_namespace),
            QStringLiteral("addr add %1/30 dev %2").arg(serverAddress(), host),
            QStringLiteral("link set %1 up").arg(host),
            QString(inside + QStringLiteral("ip addr add %1.2/30 dev %2").arg(m_subnet.chopped(1), desk)),
            QString(inside + QStringLiteral("ip link set %1 up").arg(desk)),
            QString(inside + QStringLiteral("ip link set lo up"))};
        for (const QString &step : steps)
            if (m_ready)
                m_ready = run(QStringList{QStringLiteral("ip")} + step.split(u' '), &m_error);
    }
    ~DeskNetwork()
    {
        if (m_made)
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), m_namespace});
    }
    DeskNetwork(const DeskNetwork &) = delete;
    DeskNetwork &operator=(const DeskNetwork &) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    QString serverAddress() const { return m_subnet + u'1'; }
    QString subnet() const { return m_subnet + QStringLiteral("0/30"); }
    /// The command line that runs a program inside the namespace.
    QStringList inside(const QString &program) const
    {
        return {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace, program};
    }
    /// Every packet in or out of the desk dropped (true), or let through again (false).
    bool cut(bool silent)
    {
        if (silent)
            return run(QStringList{QStringLiteral("ip")} + inside(QStringLiteral("nft")) +
                           QStringList{QStringLiteral(
                               "add table inet tvcut; "
                               "add chain inet tvcut in { type filter hook input priority 0; "
                               "policy drop; }; "
                               "add chain inet tvcut out { type filter hook output priority 0; "
                               "policy drop; }")},
                       &m_error);
        return run(QStringList{QStringLiteral("ip")} + inside(QStringLiteral("nft")) +
                       QStringList{QStringLiteral("delete table inet tvcut")},
                   &m_error);
    }

private:
    QString m_id;
    QString m_namespace;
    QString m_subnet; // "10.77.N."
    bool m_made = false;
    bool m_ready = false;
    QString m_error;
};

} // namespace

class TestPgLinkCut : public QObject {
    Q_OBJECT

private slots:
    void silentDeskLosesItsLockAndHearsOfItWhenItsLinkReturns();
};

void TestPgLinkCut::silentDeskLosesItsLockAndHearsOfItWhenItsLinkReturns()
{
    TIVELMAR_REQUIRE_TEST_SERVER();
    if (::geteuid() != 0 || !run({QStringLiteral("nft"), QStringLiteral("--version")}))
        QSKIP("a network namespace of the test's own needs root, ip and nft (Debian: iproute2, nftables)");
    DeskNetwork network;
    if (!network.isReady())
        QSKIP(qPrintable(QStringLiteral("no network namespace here: ") + network.error()));

    // The test's own server, listening on the server's side of the link too.
    test::OwnCluster cluster(QStringLiteral(TIVELMAR_PGCLUSTER_SCRIPT));
    QVERIFY2(!cluster.connectionString().isEmpty(), qPrintable(cluster.errors()));
    {
        PgConnection admin(ServerConnection::parse(cluster.connectionString()));
        admin.open();
        admin.execOnce(
            QStringLiteral("ALTER SYSTEM SET listen_addresses = '%1'").arg(network.serverAddress()));
    }
    QFile hba(cluster.socketFolder() + QStringLiteral("/data/pg_hba.conf"));
    QVERIFY(hba.open(QIODevice::Append));
    hba.write(QStringLiteral("host all tivelmar %1 trust\n").arg(network.subnet()).toUtf8());
    hba.close();
    QVERIFY(cluster.restart());
    test::PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    QVERIFY(server.exec(
        QStringLiteral("INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\") VALUES (1, 'Ana')")));
    const qint64 key = server.scalar(QStringLiteral("SELECT tivelmar_key FROM \"Alunos\"")).toLongLong();

    // The silent desk, over the link, holds the record in edit.
    ServerConnection overTheLink = server.connection();
    overTheLink.host = network.serverAddress();
    overTheLink.port = 5432;
    QTemporaryDir deskRoot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIVELMAR_DATABASE"), overTheLink.connectionString());
    test::OtherProgram silentDesk(
        QStringLiteral("ip"),
        network.inside(QStringLiteral(TIVELMAR_CURSOR_HELPER)) +
            QStringList{deskRoot.path(), QStringLiteral("edit"), QString::number(key)},
        environment);
    QCOMPARE(silentDesk.line(), QStringLiteral("editing"));

    // This desk, on the server itself, is refused while the lock is held.
    qputenv("TIVELMAR_DATABASE", server.connectionString().toUtf8());
    EngineSession::reset();
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(QStringLiteral("D:\\Dirizazuvize\\BancodeDados"));
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();
    QVERIFY(test::failureOf([&] { table.edit(); }).contains(u"locked by another user"));

    // The link goes silent: within a minute the server lets the desk's session, and its lock, go.
    QVERIFY2(network.cut(true), qPrintable(network.error()));
    bool taken = false;
    for (const QDeadlineTimer minute(60000); !taken && !minute.hasExpired();) {
        taken = test::failureOf([&] { table.edit(); }).isEmpty();
        if (!taken)
            QTest::qWait(500);
    }
    QVERIFY2(taken, "the silent desk's lock was still held a minute after its link went silent");
    table.fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Ana Lima"));

    // The link comes back: the desk's Post is told that its lock was lost, and saves nothing.
    QVERIFY2(network.cut(false), qPrintable(network.error()));
    silentDesk.tell(QStringLiteral("post Ana Outra"));
    const QString answer = silentDesk.line(60000);
    QVERIFY2(answer.startsWith(u"failed") && answer.contains(u"lock on the record was lost"),
             qPrintable(answer));
    table.post();
    QCOMPARE(server.scalar(QStringLiteral("SELECT \"NomeAluno\" FROM \"Alunos\"")).toString(),
             QStringLiteral("Ana Lima"));
    silentDesk.tell(QStringLiteral("quit"));
    silentDesk.waitForEnd(10000);
    table.close();
    qunsetenv("TIVELMAR_DATABASE");
    EngineSession::reset();
}

QTEST_GUILESS_MAIN(TestPgLinkCut)
#include "tst_pglinkcut.moc"
