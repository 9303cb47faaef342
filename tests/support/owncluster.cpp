/*
 * Drives a private PostgreSQL cluster through a shell script, which gets a command word and the
 * cluster's folder. The constructor starts the cluster and, if that works, puts its connection
 * string into TIVELMAR_TEST_PG, where fixtures built later find their server; the destructor puts
 * the earlier value back and stops the cluster. Pausing goes past the script, with signals to the
 * postmaster and the child processes found in /proc.
 */
#include "owncluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tivelmar::test {

OwnCluster::OwnCluster(const QString &script, const QString &settings)
    : m_script(script)
    , m_dir(QStringLiteral("/tmp/tivelmar-cluster-XXXXXX"))
    , m_previousTestServer(qgetenv("TIVELMAR_TEST_PG"))
{
    if (m_dir.isValid())
        m_connection = run(QStringLiteral("start")).value_or(QString()).trimmed();
    if (!m_connection.isEmpty())
        qputenv("TIVELMAR_TEST_PG", QString(m_connection + u' ' + settings).trimmed().toUtf8());
}

OwnCluster::~OwnCluster()
{
    // A variable that was unset comes back empty, which PgTestServer treats the same.
    qputenv("TIVELMAR_TEST_PG", m_previousTestServer);
    // Processes held by SIGSTOP could not act on the stop command, so they must go on first.
    if (m_paused)
        resume();
    if (!m_connection.isEmpty())
        run(QStringLiteral("stop"));
}

bool OwnCluster::restart()
{
    return run(QStringLiteral("restart")).has_value();
}

bool OwnCluster::restartFrom(const QString &script, const QString &folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const QByteArray scriptPath = script.toLocal8Bit();
        const QByteArray dir = folder.toLocal8Bit();
        ::execlp("bash", "bash", scriptPath.constData(), "restart", dir.constData(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // When fork() fails child is -1, and waitpid(-1) would wait for any child of the program;
    // child > 0 prevents that.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::optional<QString> OwnCluster::run(const QString &command)
{
    QProcess script;
    script.start(QStringLiteral("bash"), {m_script, command, m_dir.path()});
    // Only a normal exit with code 0 counts. An empty optional means failure, while empty output
    // is still success, which restart() relies on.
    if (!script.waitForFinished(90000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0) {
        m_errors += QString::fromLocal8Bit(script.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(script.readAllStandardOutput());
}

bool OwnCluster::signalAll(int signal)
{
    // The postmaster's process id heads its pid file; its children are the server's other processes.
    QFile pidFile(QDir(m_dir.path()).filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        m_errors += QStringLiteral("no postmaster.pid\n");
        return false;
    }
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    // Unreadable text converts to 0, and kill() with 0 would signal the test program's own process
    // group.
    if (postmaster <= 0)
        return false;
    QList<qint64> processes{postmaster};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks, so read after its closing parenthesis.
        const QByteArray text = stat.readAll();
        // For "412 (postgres) S 400 1" this leaves "S 400 1", so field 1 is the parent, 400.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == postmaster)
            processes.append(pid);
    }
    // Children first when stopping, the postmaster first when letting them go on.
    if (signal == SIGSTOP)
        std::reverse(processes.begin(), processes.end());
    for (const qint64 pid : std::as_const(processes))
        ::kill(pid_t(pid), signal);
    return true;
}

bool OwnCluster::pause()
{
    m_paused = signalAll(SIGSTOP);
    return m_paused;
}

bool OwnCluster::resume()
{
    const bool done = signalAll(SIGCONT);
    // Stays set when the signal could not be sent, so that the destructor tries again.
    m_paused = m_paused && !done;
    return done;
}

} // namespace tivelmar::test
