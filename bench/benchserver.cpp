#include "benchserver.h"

#include "data/postgres/pgconnection.h"

#include <cstdio>

namespace tivelmar::bench {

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

} // namespace tivelmar::bench
