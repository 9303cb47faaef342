// Times a backup of a million students on a PostgreSQL server beside a plain forward query that
// reads every value of the same table, and beside pg_dump of the table, in one run; then the
// restore of that backup onto the server. Not a test: prints figures and their ratios.
//   bench_pgbackup [ROWS]   with TIVELMAR_BENCH_PG (or TIVELMAR_TEST_PG) a libpq connection string
//                           of a user that may create databases (tools/pgcluster.sh start prints one)

#include "backup/backuprestore.h"
#include "backup/backupstore.h"
#include "backup/pgsnapshotsource.h"
#include "benchtables.h"
#include "core/errors.h"
#include "data/filecolumn.h"
#include "data/postgres/pgconnection.h"
#include "data/postgres/pgschema.h"
#include "data/tableschemas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>

using namespace tivelmar;

namespace {

int rowCount = 1'000'000;
const QString benchDatabase = QStringLiteral("tivelmar_bench_backup");

// Every column of the students filled on the server: the fill is not what is measured.
void fill(PgConnection &server)
{
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList names;
    QStringList values;
    for (qsizetype c = 0; c < spec->columns.size(); ++c) {
        const ColumnSpec &column = spec->columns.at(c);
        names.append(quoteIdentifier(column.name));
        switch (column.kind) {
        case FieldKind::Number:
            values.append(QStringLiteral("(x % 100000) + %1").arg(c));
            break;
        case FieldKind::Date:
            values.append(QStringLiteral("DATE '2020-01-01' + (x % 2000)"));
            break;
        case FieldKind::Text:
            values.append(QStringLiteral("'%1 ' || x").arg(column.name.left(column.size - 8)));
            break;
        }
    }
    server.exec(QStringLiteral("INSERT INTO \"Alunos\" (%1) SELECT %2 FROM generate_series(1, %3) x")
                    .arg(names.join(u','), values.join(u','))
                    .arg(rowCount));
    server.exec(QStringLiteral("VACUUM ANALYZE \"Alunos\""));
}

double plainWalk(PgConnection &server)
{
    QElapsedTimer timer;
    timer.start();
    PgResult query = server.execOnce(QStringLiteral("SELECT * FROM \"Alunos\" ORDER BY tivelmar_key"));
    qint64 seen = 0;
    const int columns = query.columnCount();
    while (query.next())
        for (int c = 0; c < columns; ++c)
            seen += query.value(c).isNull() ? 0 : 1;
    std::fprintf(stderr, "(%lld values)\n", seen);
    return timer.nsecsElapsed() / 1e6;
}

double pgDump(const ServerConnection &bench, const QString &target)
{
    QString program;
    for (const QString &bin :
         QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(bin)))
            program = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(bin);
    if (program.isEmpty())
        return -1;
    QElapsedTimer timer;
    timer.start();
    QProcess dump;
    dump.start(program, {QStringLiteral("--dbname=") + bench.connectionString(),
                         QStringLiteral("--table=\"Alunos\""), QStringLiteral("--file=") + target});
    if (!dump.waitForFinished(-1) || dump.exitCode() != 0) {
        std::fprintf(stderr, "pg_dump failed: %s\n", dump.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(1, QByteArray(argv[1]).toInt());
    const std::optional<ServerConnection> given = bench::benchServer("bench_pgbackup");
    if (!given)
        return 2;
    try {
        const ServerConnection admin = *given;
        const ServerConnection benchServer = bench::freshDatabase(admin, benchDatabase);
        PgConnection server(benchServer, QStringLiteral("bench"));
        server.open();
        pgschema::createTables(server);
        QElapsedTimer timer;
        timer.start();
        fill(server);
        std::printf("made %d student rows on the server in %.1f s\n", rowCount, timer.elapsed() / 1000.0);

        QTemporaryDir root;
        const double walk = plainWalk(server);
        const double dump = pgDump(benchServer, root.filePath(QStringLiteral("alunos.sql")));
        BackupStore store(root.filePath(QStringLiteral("Backups")));
        PgSnapshotSource source(benchServer);
        timer.start();
        const BackupEntry entry = store.make(source, BackupKind::Manual);
        const double backup = timer.nsecsElapsed() / 1e6;

        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        qputenv("TIVELMAR_DATABASE", benchServer.connectionString().toUtf8());
        timer.start();
        const RestoreResult restored =
            backuprestore::restore(QStringLiteral("D:\\Bench\\Dados"), store, entry.name);
        const double restore = timer.nsecsElapsed() / 1e6;

        std::printf("plain forward query reading every value (QSqlQuery):   %8.0f ms\n", walk);
        std::printf("pg_dump --table Alunos (plain SQL file):                %8.0f ms\n", dump);
        std::printf("tivelmar backup (one snapshot, table files, integrity check,\n"
                    "  count, checksum, manifest, rename; %lld students):    %8.0f ms\n",
                    entry.rows(QStringLiteral("Alunos.DB")), backup);
        std::printf("tivelmar restore (keeps the server's tables first, then\n"
                    "  replaces them; %lld students after):                  %8.0f ms\n",
                    restored.counts.value(0).after, restore);
        std::printf("ratio backup / plain query: %.2f; backup / pg_dump: %.2f\n", backup / walk,
                    dump > 0 ? backup / dump : 0.0);
        PgConnection session(admin, QStringLiteral("bench"));
        session.open();
        server.close();
        session.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(benchDatabase));
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
