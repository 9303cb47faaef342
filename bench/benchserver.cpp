/*
 * Finds the PostgreSQL server for a benchmark and puts a newly made database with the program's
 * tables on it.
 */
#include "benchserver.h"

#include "benchrun.h"
#include "engines/postgres/pgconnection.h"

#include <cstdio>
#include <cstdlib>

namespace tivelmar::bench {

std::optional<ServerConnection> benchServer(const char *program)
{
    QString given = qEnvironmentVariable("TIVELMAR_BENCH_PG");
    if (given.isEmpty())
        given = qEnvironmentVariable("TIVELMAR_TEST_PG");
    // A variable set to an empty string counts as not set.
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
        // FORCE ends sessions still open on the old database, which would otherwise make the drop
        // fail. The two statements go separately because PostgreSQL refuses CREATE DATABASE inside
        // a transaction block.
        session.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        session.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    ServerConnection made = admin;
    made.database = name;
    return made;
}

QString copiedToServer(const QString &tool, const ServerConnection &admin, const QString &name)
{
    const QString server = freshDatabase(admin, name).connectionString();
    // The tool inherits this process's environment, so TIVELMAR_ROOT must already name the source
    // folder. A tool that cannot be started answers -1 and ends the benchmark as well.
    if (runChild(tool, {QStringLiteral("copy"), QStringLiteral("--to"), server}).exitCode != 0) {
        std::fprintf(stderr, "cannot copy the tables to the server\n");
        std::exit(1);
    }
    return server;
}

} // namespace tivelmar::bench
