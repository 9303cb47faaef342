#include "benchtables.h"

#include "data/postgres/pgconnection.h"
#include "data/tableschemas.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tivelmar::bench {

bool fillStudents(const QString &path, int rows)
{
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList names;
    for (const ColumnSpec &column : spec->columns)
        names.append(u'"' + column.name + u'"');
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const QByteArray sql =
        QStringLiteral("INSERT INTO Alunos (%1) VALUES (%2)")
            .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u','))
            .toUtf8();
    sqlite3_stmt *insert = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) == SQLITE_OK;
    for (int row = 0; row < rows && ok; ++row) {
        for (int c = 0; c < spec->columns.size(); ++c) {
            const ColumnSpec &column = spec->columns.at(c);
            if (column.kind == FieldKind::Number) {
                sqlite3_bind_double(insert, c + 1, double(row % 100000) + c);
            } else {
                const QByteArray text =
                    column.kind == FieldKind::Date
                        ? QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate).toUtf8()
                        : QStringLiteral("%1 %2").arg(column.name.left(column.size - 8)).arg(row).toUtf8();
                sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double elapsedMs(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

std::optional<ServerConnection> benchServer(const char *program)
{
    QString given = qEnvironmentVariable("TIVELMAR_BENCH_PG");
    if (given.isEmpty())
        given = qEnvironmentVariable("TIVELMAR_TEST_PG");
    if (given.isEmpty()) {
        std::fprintf(stderr,
                     "%s needs a server: set TIVELMAR_BENCH_PG to a libpq connection string "
                     "(tools/pgcluster.sh start DIR prints one)\n",
                     program);
        return std::nullopt;
    }
    return ServerConnection::parse(given);
}

ServerConnection freshDatabase(const ServerConnection &admin, const QString &name)
{
    {
        PgConnection session(admin, QStringLiteral("bench"));
        session.open();
        session.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        session.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    ServerConnection made = admin;
    made.database = name;
    return made;
}

ChildRun runChild(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> owned{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        owned.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    // What the program prints would only clutter the benchmark's table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakKilobytes = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace tivelmar::bench
