// Faults between the program and its PostgreSQL server: the answer to a COMMIT lost on the way
// (a proxy between the two loses it), a server that hangs (SIGSTOP), one restarted in the middle
// of a Post. A save is reported as it came out on the server, a repeated one never saves twice,
// and no wait on the server goes on without a bound while the windows stay alive.

#include "core/errors.h"
#include "core/eventwait.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/postgres/pgconnection.h"
#include "enginetestdatabase.h"
#include "failureof.h"
#include "lossyproxy.h"
#include "owncluster.h"
#include "pgtestserver.h"
#include "storage/serverconnection.h"
#include "watchdog.h"

#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <thread>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;
using tivelmar::test::failureOf;
using tivelmar::test::LossyProxy;
using tivelmar::test::OwnCluster;
using tivelmar::test::PgTestServer;
using tivelmar::test::Watchdog;

namespace {

const QString students = QStringLiteral("Alunos");
const QString name = QStringLiteral("NomeAluno");
// Far above every bound of the program: a hang ends the test program.
constexpr int hangSeconds = 40;

std::unique_ptr<TTable> openStudents(const EngineTestDatabase &db)
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableAlunos"));
    table->setDatabaseName(db.databaseName());
    table->setTableName(QStringLiteral("Alunos.DB"));
    table->open();
    return table;
}

// The program's way to the test server goes through the proxy while it lives.
class ThroughProxy {
public:
    explicit ThroughProxy(const ServerConnection &server)
        : m_proxy(server.host, server.port > 0 ? server.port : 5432)
        , m_previous(qgetenv("TIVELMAR_DATABASE"))
    {
        ServerConnection through = server;
        through.host = m_proxy.socketFolder();
        through.answerTimeoutSeconds = 2;
        qputenv("TIVELMAR_DATABASE", through.connectionString().toUtf8());
        EngineSession::reset();
    }
    ~ThroughProxy()
    {
        EngineSession::reset();
        qputenv("TIVELMAR_DATABASE", m_previous);
    }
    LossyProxy &proxy() { return m_proxy; }

private:
    LossyProxy m_proxy;
    QByteArray m_previous;
};

// The program logs in to the test server as that user while it lives.
class AsUser {
public:
    explicit AsUser(const ServerConnection &user)
        : m_previous(qgetenv("TIVELMAR_DATABASE"))
    {
        qputenv("TIVELMAR_DATABASE", user.connectionString().toUtf8());
        EngineSession::reset();
    }
    ~AsUser()
    {
        EngineSession::reset();
        qputenv("TIVELMAR_DATABASE", m_previous);
    }
    AsUser(const AsUser &) = delete;
    AsUser &operator=(const AsUser &) = delete;

private:
    QByteArray m_previous;
};

// A window that counts its repaints, and a clock that counts its ticks, as the control panel's.
class LiveWindow : public QWidget {
public:
    LiveWindow()
    {
        resize(200, 100);
        show();
        m_clock.setInterval(50);
        QObject::connect(&m_clock, &QTimer::timeout, this, [this] {
            ++ticks;
            update();
        });
        m_clock.start();
    }
    int ticks = 0;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).drawText(rect(), QString::number(ticks));
    }

private:
    QTimer m_clock;
};

// Stops (SIGSTOP) the server's process of the first session of the database that sleeps in a
// statement, as soon as one does: that process alone hangs, the rest of the server answers. It
// asks from a thread of its own, while the program's thread waits for that statement.
class BackendStopper {
public:
    BackendStopper(const ServerConnection &server)
        : m_thread([this, server](std::stop_token stop) {
            PgConnection look(server, QStringLiteral("tivelmar-tests"));
            look.open();
            while (!stop.stop_requested()) {
                PgResult found =
                    look.execOnce(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = ? "
                                                 "AND state = 'active' AND wait_event = 'PgSleep'"),
                                  {server.database});
                if (found.next()) {
                    m_pid = found.value(0).toLongLong();
                    ::kill(pid_t(m_pid.load()), SIGSTOP);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {}
    ~BackendStopper()
    {
        m_thread.request_stop();
        m_thread.join();
        resume();
    }
    qint64 pid() const { return m_pid; }
    void resume()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid.load()), SIGCONT);
    }

private:
    std::atomic<qint64> m_pid{0};
    std::jthread m_thread;
};

} // namespace

class TestPgFaults : public QObject {
    Q_OBJECT
private slots:
    void lostCommitIsAskedAfterBeforeThePostAnswers_data();
    void lostCommitIsAskedAfterBeforeThePostAnswers();
    void saveOfUnknownOutcomeRepeatedSavesOnce_data();
    void saveOfUnknownOutcomeRepeatedSavesOnce();
    void anotherCursorsInsertAfterASaveOfUnknownOutcomeIsARecordOfItsOwn();
    void pausedServerGivesABoundedAnswerWhileTheWindowLives_data();
    void pausedServerGivesABoundedAnswerWhileTheWindowLives();
    void stepWhoseOwnServerProcessHangsIsStopped_data();
    void stepWhoseOwnServerProcessHangsIsStopped();
    void theProgramSeesItsServerWaitsAndStopsThem();
    void serverRestartedInTheMiddleOfAPost_data();
    void serverRestartedInTheMiddleOfAPost();
    void restartsDuringManyPostsLoseAndDoubleNothing();
};

void TestPgFaults::lostCommitIsAskedAfterBeforeThePostAnswers_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("answerLost"); // else the COMMIT itself
    for (const char *operation : {"insert", "edit", "delete"}) {
        QTest::addRow("%s, the answer lost", operation) << operation << true;
        QTest::addRow("%s, the commit lost", operation) << operation << false;
    }
}

void TestPgFaults::lostCommitIsAskedAfterBeforeThePostAnswers()
{
    QFETCH(QString, operation);
    QFETCH(bool, answerLost);
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = db.addRow(students, {{name, QStringLiteral("Ana")}});
    ThroughProxy through(db.server()->connection());
    QVERIFY(through.proxy().isListening());
    const auto table = openStudents(db);
    if (operation != u"delete") { // the Post's commit is the one lost; its Edit or Insert takes none
        if (operation == u"insert")
            table->insert();
        else
            table->edit();
        table->fieldByName(name)->setValue(QStringLiteral("Bia"));
    }
    through.proxy().arm(answerLost ? LossyProxy::Fault::LoseCommitAnswer : LossyProxy::Fault::LoseCommit);
    QString message;
    {
        const Watchdog watchdog("a save whose commit was lost", hangSeconds);
        message = failureOf([&] {
            if (operation == u"delete")
                table->deleteRecord();
            else
                table->post();
        });
    }
    QVERIFY(through.proxy().faultHappened());
    const int expectedRows = operation == u"insert" ? 2 : operation == u"delete" ? 0 : 1;
    if (answerLost) {
        // The server committed: the save is reported done, and it is done once.
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(table->state(), TTable::State::Browse);
        QCOMPARE(db.rowCount(students), expectedRows);
        if (operation == u"edit")
            QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Bia"));
        return;
    }
    // The server never saw the COMMIT: the save is reported failed, and nothing was saved.
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("nothing was saved")),
             qPrintable(message));
    // It names the table where it lives: on the server, not in a file.
    QVERIFY2(message.contains(QStringLiteral("the table Alunos on the server (")) &&
                 !message.contains(QStringLiteral("table file")),
             qPrintable(message));
    QCOMPARE(db.rowCount(students), 1);
    QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana"));
    if (operation != u"delete") {
        QCOMPARE(table->state(), operation == u"insert" ? TTable::State::Insert : TTable::State::Edit);
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Bia"));
    }
    // Done again, it is done once.
    {
        const Watchdog watchdog("a save repeated after a lost commit", hangSeconds);
        message = failureOf([&] {
            if (operation == u"delete")
                table->deleteRecord();
            else
                table->post();
        });
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(db.rowCount(students), expectedRows);
}

void TestPgFaults::saveOfUnknownOutcomeRepeatedSavesOnce_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("changedBeforeRepeat");
    QTest::newRow("insert, repeated as it was") << "insert" << false;
    QTest::newRow("insert, changed before the repeat") << "insert" << true;
    QTest::newRow("edit, repeated as it was") << "edit" << false;
    QTest::newRow("delete, repeated") << "delete" << false;
}

void TestPgFaults::saveOfUnknownOutcomeRepeatedSavesOnce()
{
    QFETCH(QString, operation);
    QFETCH(bool, changedBeforeRepeat);
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = db.addRow(students, {{name, QStringLiteral("Ana")}});
    ThroughProxy through(db.server()->connection());
    const auto table = openStudents(db);
    const auto save = [&] {
        if (operation == u"delete")
            table->deleteRecord();
        else
            table->post();
    };
    if (operation == u"insert")
        table->insert();
    else if (operation == u"edit")
        table->edit();
    if (operation != u"delete")
        table->fieldByName(name)->setValue(QStringLiteral("Bia"));
    // The server commits, the answer is lost, and the server stays out of reach a while.
    through.proxy().arm(LossyProxy::Fault::LoseCommitAnswer);
    through.proxy().refuseConnections(true);
    QString message;
    {
        const Watchdog watchdog("a save whose outcome cannot be asked", hangSeconds);
        message = failureOf(save);
    }
    QVERIFY(through.proxy().faultHappened());
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("not known")),
             qPrintable(message));
    if (operation != u"delete") {
        QCOMPARE(table->state(), operation == u"insert" ? TTable::State::Insert : TTable::State::Edit);
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Bia"));
    }
    if (changedBeforeRepeat)
        table->fieldByName(name)->setValue(QStringLiteral("Bia Lima"));
    through.proxy().refuseConnections(false);
    {
        const Watchdog watchdog("the repeated save", hangSeconds);
        message = failureOf(save);
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    const int expectedRows = operation == u"insert" ? 2 : operation == u"delete" ? 0 : 1;
    QCOMPARE(db.rowCount(students), expectedRows);
    const QString expected = changedBeforeRepeat ? QStringLiteral("Bia Lima") : QStringLiteral("Bia");
    if (operation == u"insert") {
        QCOMPARE(db.rows(students).last().value(name).toString(), expected);
        QCOMPARE(table->fieldByName(name)->value().toString(), expected);
        // A new insert afterwards is a record of its own.
        table->insert();
        table->fieldByName(name)->setValue(QStringLiteral("Caio"));
        table->post();
        QCOMPARE(db.rowCount(students), 3);
    } else if (operation == u"edit") {
        QCOMPARE(db.value(students, ana, name).toString(), expected);
    }
}

// A save of unknown outcome that landed is met again only by the cursor that made it: another
// cursor's new record on the same table (a window hidden with its insert pending), saved after
// the server is back, is a record of its own and takes the place of none.
void TestPgFaults::anotherCursorsInsertAfterASaveOfUnknownOutcomeIsARecordOfItsOwn()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    db.addRow(students, {{name, QStringLiteral("Ana")}});
    ThroughProxy through(db.server()->connection());
    const auto hidden = openStudents(db);
    hidden->insert();
    hidden->fieldByName(name)->setValue(QStringLiteral("Caio"));
    const auto table = openStudents(db);
    table->insert();
    table->fieldByName(name)->setValue(QStringLiteral("Bia"));
    through.proxy().arm(LossyProxy::Fault::LoseCommitAnswer);
    through.proxy().refuseConnections(true);
    QString message;
    {
        const Watchdog watchdog("a save whose outcome cannot be asked", hangSeconds);
        message = failureOf([&] { table->post(); });
    }
    QVERIFY(through.proxy().faultHappened());
    QVERIFY2(message.contains(QStringLiteral("not known")), qPrintable(message));
    // The desk lets that record go; the server kept it all the same.
    table->cancel();
    through.proxy().refuseConnections(false);
    {
        const Watchdog watchdog("the other cursor's save", hangSeconds);
        message = failureOf([&] { hidden->post(); });
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QStringList stored;
    for (const QVariantMap &row : db.rows(students))
        stored.append(row.value(name).toString());
    QCOMPARE(stored, QStringList({QStringLiteral("Ana"), QStringLiteral("Bia"), QStringLiteral("Caio")}));
}

void TestPgFaults::pausedServerGivesABoundedAnswerWhileTheWindowLives_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Post of an edit") << "post";
    QTest::newRow("Last") << "last";
    QTest::newRow("Insert's Post") << "insert";
}

void TestPgFaults::pausedServerGivesABoundedAnswerWhileTheWindowLives()
{
    QFETCH(QString, action);
    TIVELMAR_OWN_CLUSTER(cluster, QStringLiteral("answer_timeout=1"));
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = db.addRow(students, {{name, QStringLiteral("Ana")}});
    db.addRow(students, {{name, QStringLiteral("Bia")}});
    const auto table = openStudents(db);
    if (action == u"post")
        table->edit();
    else if (action == u"insert")
        table->insert();
    if (action != u"last")
        table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    const TTable::State before = table->state();

    const auto second = openStudents(db);
    LiveWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(cluster.pause());
    const int ticksBefore = window.ticks;
    const int paintsBefore = window.paints;
    // Something the event loop runs meanwhile that reaches the same server (another window's
    // cursor) is refused in words, not mixed into the answer awaited.
    QString meanwhile;
    QTimer::singleShot(200, [&] { meanwhile = failureOf([&] { second->last(); }); });
    QString message;
    {
        const Watchdog watchdog("an action on a paused server", hangSeconds);
        message = failureOf([&] {
            if (action == u"last")
                table->last();
            else
                table->post();
        });
    }
    const int ticks = window.ticks - ticksBefore;
    const int paints = window.paints - paintsBefore;
    QVERIFY(cluster.resume());
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("does not answer")),
             qPrintable(message));
    // The clock went on and the window repainted while the program waited.
    QVERIFY2(ticks > 0, "the clock stood still while the program waited for the server");
    QVERIFY2(paints > 0, "the window was not repainted while the program waited for the server");
    QVERIFY2(meanwhile.contains(QStringLiteral("still waiting for the answer to another action")),
             qPrintable(meanwhile));
    // The cursor stays as it was, with its values.
    QCOMPARE(table->state(), before);
    if (action != u"last")
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Ana Lima"));
    QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana"));
    QCOMPARE(db.rowCount(students), 2);

    // The server answers again: the same action now goes through.
    QString again;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Watchdog watchdog("the action once the server answers", hangSeconds);
        again = failureOf([&] {
            if (action == u"last")
                table->last();
            else
                table->post();
        });
        if (again.isEmpty())
            break;
    }
    QVERIFY2(again.isEmpty(), qPrintable(again));
    if (action == u"last") {
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Bia"));
    } else if (action == u"post") {
        QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana Lima"));
    } else {
        QCOMPARE(db.rowCount(students), 3);
    }
}

void TestPgFaults::stepWhoseOwnServerProcessHangsIsStopped_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Post of an edit") << "post";
    QTest::newRow("Insert's Post") << "insert";
    QTest::newRow("Delete") << "delete";
    QTest::newRow("Last") << "last";
}

// The server's process of the desk's session hangs in the middle of a save or a read while the
// rest of the server answers (and says that the statement is at work): the step is stopped past
// the limit of such a step, nothing of it is kept, and it goes through once done again.
void TestPgFaults::stepWhoseOwnServerProcessHangsIsStopped()
{
    QFETCH(QString, action);
    TIVELMAR_OWN_CLUSTER(cluster, QStringLiteral("answer_timeout=1"));
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = db.addRow(students, {{name, QStringLiteral("Ana")}});
    if (action == u"last")
        db.addRow(students, {{name, QStringLiteral("Bia")}});
    PgTestServer &server = *db.server();
    // Each write of the table keeps the desk's process at work long enough to be stopped there.
    QVERIFY(server.exec(QStringLiteral("CREATE FUNCTION slow_write() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$BEGIN PERFORM pg_sleep(30); RETURN COALESCE(NEW, OLD); END$$")));
    QVERIFY(server.exec(QStringLiteral("CREATE TRIGGER slow BEFORE INSERT OR UPDATE OR DELETE ON \"Alunos\" "
                                       "FOR EACH ROW EXECUTE FUNCTION slow_write()")));
    // So does each read once slow_reads says so, for a user the table's row policy holds (the
    // superuser passes every policy).
    std::optional<AsUser> desk;
    if (action == u"last") {
        ServerConnection user = server.addRole(QStringLiteral("desk_hung"), QStringLiteral("s3nha"), true);
        user.answerTimeoutSeconds = 1;
        QVERIFY(server.exec(QStringLiteral("CREATE TABLE slow_reads (slow boolean NOT NULL)")));
        QVERIFY(server.exec(QStringLiteral("INSERT INTO slow_reads VALUES (false)")));
        QVERIFY(server.exec(QStringLiteral("GRANT SELECT ON slow_reads TO %1").arg(user.user)));
        QVERIFY(server.exec(QStringLiteral("ALTER TABLE \"Alunos\" ENABLE ROW LEVEL SECURITY")));
        QVERIFY(
            server.exec(QStringLiteral("CREATE POLICY slow ON \"Alunos\" USING "
                                       "(NOT (SELECT slow FROM slow_reads) OR pg_sleep(30) IS NOT NULL)")));
        desk.emplace(user);
    }
    const auto table = openStudents(db);
    if (action == u"post")
        table->edit();
    else if (action == u"insert")
        table->insert();
    if (action == u"post" || action == u"insert")
        table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    const TTable::State before = table->state();
    const auto step = [&] {
        if (action == u"delete")
            table->deleteRecord();
        else if (action == u"last")
            table->last();
        else
            table->post();
    };
    QVERIFY(action != u"last" || server.exec(QStringLiteral("UPDATE slow_reads SET slow = true")));

    QString message;
    {
        BackendStopper stopper(db.server()->connection());
        {
            const Watchdog watchdog("a step whose own server process hangs", hangSeconds);
            message = failureOf(step);
        }
        QVERIFY2(stopper.pid() > 0, qPrintable(message));
    }
    // Let go, the process meets the request to stop and the dropped session, and rolls back.
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("says it is working on it, but nothing came back")) &&
                 message.contains(QStringLiteral("it was stopped")) &&
                 message.contains(QStringLiteral("The next action connects again")),
             qPrintable(message));
    QCOMPARE(table->state(), before);
    if (action == u"post" || action == u"insert")
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Ana Lima"));
    QVERIFY(server.exec(QStringLiteral("DROP TRIGGER slow ON \"Alunos\"")));
    QVERIFY(action != u"last" || server.exec(QStringLiteral("UPDATE slow_reads SET slow = false")));
    QCOMPARE(db.rowCount(students), action == u"last" ? 2 : 1);
    QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana"));

    QString again;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Watchdog watchdog("the step once the process goes on", hangSeconds);
        again = failureOf(step);
        if (again.isEmpty())
            break;
    }
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QCOMPARE(db.rowCount(students), action == u"insert" || action == u"last" ? 2
                                    : action == u"delete"                    ? 0
                                                                             : 1);
    if (action == u"last")
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Bia"));
    if (action == u"post")
        QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana Lima"));
}

void TestPgFaults::serverRestartedInTheMiddleOfAPost_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Post of an edit") << "post";
    QTest::newRow("Insert's Post") << "insert";
}

void TestPgFaults::serverRestartedInTheMiddleOfAPost()
{
    QFETCH(QString, action);
    TIVELMAR_OWN_CLUSTER(cluster, QStringLiteral("answer_timeout=4"));
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = db.addRow(students, {{name, QStringLiteral("Ana")}});
    const auto table = openStudents(db);
    if (action == u"post")
        table->edit();
    else
        table->insert();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));

    // The server hangs as the Post begins and is restarted while the Post waits for it.
    QVERIFY(cluster.pause());
    bool restarted = false;
    QTimer::singleShot(300, [&] {
        cluster.resume();
        restarted = cluster.restart();
    });
    QString message;
    {
        const Watchdog watchdog("a Post while the server restarts", hangSeconds);
        message = failureOf([&] { table->post(); });
    }
    QTRY_VERIFY_WITH_TIMEOUT(restarted, 60000);
    const int rowsAfterFirst = db.rowCount(students);
    const QString storedAfterFirst = db.value(students, ana, name).toString();
    // What the Post said is what the server holds.
    if (message.isEmpty()) {
        QCOMPARE(table->state(), TTable::State::Browse);
        QCOMPARE(action == u"insert" ? rowsAfterFirst : storedAfterFirst == u"Ana Lima" ? 2 : 0, 2);
    } else {
        QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")), qPrintable(message));
        QCOMPARE(rowsAfterFirst, 1);
        QCOMPARE(storedAfterFirst, QStringLiteral("Ana"));
        QCOMPARE(table->state(), action == u"insert" ? TTable::State::Insert : TTable::State::Edit);
        QCOMPARE(table->fieldByName(name)->value().toString(), QStringLiteral("Ana Lima"));
        // Posted again until done, it is done once.
        QString again;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Watchdog watchdog("a Post after the restart", hangSeconds);
            again = failureOf([&] { table->post(); });
            if (again.isEmpty())
                break;
        }
        QVERIFY2(again.isEmpty(), qPrintable(again));
    }
    QCOMPARE(db.rowCount(students), action == u"insert" ? 2 : 1);
    if (action == u"post")
        QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana Lima"));
}

void TestPgFaults::restartsDuringManyPostsLoseAndDoubleNothing()
{
    TIVELMAR_OWN_CLUSTER(cluster, QStringLiteral("answer_timeout=3"));
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const QString counter = QStringLiteral("CodigoAluno");
    const qint64 key = db.addRow(students, {{counter, 0.0}});
    const auto table = openStudents(db);
    // Another thread restarts the server again and again while the cursor posts increments, as a
    // desk would: each Post repeated until it says it is done.
    constexpr int restarts = 6;
    std::atomic<int> restarted{0};
    // Stopped and joined however the test ends.
    std::jthread restarter([&](std::stop_token stop) {
        while (!stop.stop_requested() && restarted < restarts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            OwnCluster::restartFrom(QStringLiteral(TIVELMAR_PGCLUSTER_SCRIPT), cluster.socketFolder());
            ++restarted;
        }
    });
    int posted = 0;
    int failures = 0;
    {
        const Watchdog watchdog("posts while the server restarts", 240);
        while (restarted < restarts || posted < 50) {
            QString message;
            if (table->state() == TTable::State::Browse)
                message = failureOf([&] {
                    table->refresh();
                    table->edit();
                    table->fieldByName(counter)->setValue(table->fieldByName(counter)->value().toDouble() +
                                                          1);
                });
            if (message.isEmpty() && table->state() == TTable::State::Edit) {
                message = failureOf([&] { table->post(); });
                // A Post that leaves edit state has saved; when it then cannot show the record
                // again, it says that the record was saved.
                const bool saved = table->state() == TTable::State::Browse;
                QVERIFY2(message.isEmpty() ||
                             saved == message.contains(QStringLiteral("The record was saved")),
                         qPrintable(message));
                if (saved) {
                    ++posted;
                    continue;
                }
            }
            QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")), qPrintable(message));
            ++failures;
            QTest::qWait(50);
        }
    }
    restarter.request_stop();
    restarter.join();
    qInfo("%d posts reported done, %d attempts refused, %d restarts", posted, failures, int(restarted));
    // Every Post that said it was done is there once; none that said it failed is there.
    QCOMPARE(db.value(students, key, counter).toDouble(), double(posted));
}

// The server engine is a module of its own, loaded when a server is first used, with its own copy
// of the program's libraries: its waits must still be the program's. The program holds its timers
// during them, and a Cancel (the report status window's) stops the statement on the server.
void TestPgFaults::theProgramSeesItsServerWaitsAndStopsThem()
{
    EngineTestDatabase db(QStringLiteral("postgresql"));
    TIVELMAR_REQUIRE_ENGINE(db);
    const qint64 ana = db.addRow(students, {{name, QStringLiteral("Ana")}});
    PgTestServer &server = *db.server();
    QVERIFY(server.exec(QStringLiteral("CREATE FUNCTION slow_write() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$BEGIN PERFORM pg_sleep(30); RETURN NEW; END$$")));
    QVERIFY(server.exec(QStringLiteral("CREATE TRIGGER slow BEFORE UPDATE ON \"Alunos\" "
                                       "FOR EACH ROW EXECUTE FUNCTION slow_write()")));
    const auto table = openStudents(db);
    table->edit();
    table->fieldByName(name)->setValue(QStringLiteral("Ana Lima"));
    bool seenWaiting = false;
    QTimer cancelOnceWaiting;
    cancelOnceWaiting.setInterval(50);
    connect(&cancelOnceWaiting, &QTimer::timeout, this, [&] {
        if (!seenWaiting && EventWait::active()) {
            seenWaiting = true;
            EventWait::cancel();
        }
    });
    cancelOnceWaiting.start();
    QString message;
    {
        const Watchdog watchdog("a save the program cancels", hangSeconds);
        message = failureOf([&] { table->post(); });
    }
    QVERIFY(seenWaiting);
    QVERIFY2(message.contains(QStringLiteral("stopped at the desk's request")), qPrintable(message));
    QCOMPARE(db.value(students, ana, name).toString(), QStringLiteral("Ana"));
}

QTEST_MAIN(TestPgFaults)
#include "tst_pgfaults.moc"
