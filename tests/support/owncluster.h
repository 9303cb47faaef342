#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace tivelmar::test {

/// A PostgreSQL cluster of the test's own, made by tools/pgcluster.sh like the suite's: restarting
/// or pausing the suite's cluster would hit the other test programs running at the same time.
/// While it lives, the fixtures' server (TIVELMAR_TEST_PG) is this one. Stopped with the object.
class OwnCluster {
public:
    /// script: tools/pgcluster.sh; settings: more connection settings for the fixtures
    /// ("answer_timeout=1").
    explicit OwnCluster(const QString &script, const QString &settings = {});
    ~OwnCluster();
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    /// The superuser's connection string; empty when the cluster did not start (errors() says why).
    QString connectionString() const { return m_connection; }
    /// The folder of the server's socket (its host for libpq).
    QString socketFolder() const { return m_dir.path(); }
    QString errors() const { return m_errors; }
    /// pg_ctl restart -m fast, as the cluster's owner: every session is ended.
    bool restart();
    /// The same from any thread (no Qt objects): the script and the cluster's folder.
    static bool restartFrom(const QString &script, const QString &folder);
    /// Stops the server and each of its processes with SIGSTOP (a server that hangs: the socket
    /// still takes connections, nothing answers), or lets them go on with SIGCONT.
    bool pause();
    bool resume();

private:
    std::optional<QString> run(const QString &command);
    bool signalAll(int signal);

    QString m_script;
    QTemporaryDir m_dir;
    QString m_connection;
    QString m_errors;
    bool m_paused = false;
    QByteArray m_previousTestServer;
};

} // namespace tivelmar::test

/// In a test function: skips the test when the suite runs without its server (TIVELMAR_TEST_PG).
#define TIVELMAR_REQUIRE_TEST_SERVER()                                                                       \
    do {                                                                                                     \
        if (qEnvironmentVariableIsEmpty("TIVELMAR_TEST_PG"))                                                 \
            QSKIP("no PostgreSQL test server (tools/test.sh starts one)");                                   \
    } while (false)

/// In a test function, as QFETCH declares its variable: skips without the suite's server, else
/// declares the OwnCluster cluster (tools/pgcluster.sh, TIVELMAR_PGCLUSTER_SCRIPT; then its
/// settings, if any) and fails the test when it does not start.
#define TIVELMAR_OWN_CLUSTER(cluster, ...)                                                                   \
    TIVELMAR_REQUIRE_TEST_SERVER();                                                                          \
    tivelmar::test::OwnCluster cluster(QStringLiteral(TIVELMAR_PGCLUSTER_SCRIPT) __VA_OPT__(, )              \
                                           __VA_ARGS__);                                                     \
    QVERIFY2(!cluster.connectionString().isEmpty(), qPrintable(cluster.errors()))
