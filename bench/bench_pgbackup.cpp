// Times tivelmar-db's backup and restore of the tables on a PostgreSQL server beside pg_dump -Fc
// and pg_restore of the same database (the anchors), the two sides alternating round by round,
// and the peak memory of each; then copy --from and --to of the same tables. Medians and ratios
// are printed. Not a test.
//   bench_pgbackup [ROWS]   with TIVELMAR_BENCH_PG (or TIVELMAR_TEST_PG) a libpq connection string
//                           of a user that may create databases (tools/pgcluster.sh start prints one);
//                           ROWS students (1,000,000 unless given) and twice as many attendance entries;
//   bench_pgbackup ROWS TOOL  times that build of tivelmar-db instead

#include "backup/backupentry.h"
#include "backup/backupfolder.h"
#include "backup/backupstore.h"
#include "benchrun.h"
#include "benchserver.h"
#include "benchtables.h"
#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgschema.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace tivelmar;

namespace {

// Fills a throwaway database once, then starts the programs under test as child processes and
// gathers each one's time and peak memory in a Side. Each round hands every Side of its loop one
// timing, so entry i of two lists belongs to the same round and ratios can be taken between them.
// The environment variables set in main tie the children and this process to the same database and
// backup folder. Within a round the order matters: a restore needs the backup or dump made just
// before it. The database is dropped after the results are printed.
int rowCount = 1'000'000;
constexpr int rounds = 5;
const QString benchDatabase = QStringLiteral("tivelmar_bench_backup");

// Every column of a table filled on the server: the fill is not what is measured.
void fill(PgConnection &server, const QString &fileName, int rows)
{
    // fileName must be one that tableschemas::find knows, since its result is read straight away.
    const TableSpec *spec = tableschemas::find(fileName);
    QStringList names;
    QStringList values;
    for (qsizetype c = 0; c < spec->columns.size(); ++c) {
        const ColumnSpec &column = spec->columns.at(c);
        names.append(quoteIdentifier(column.name));
        switch (column.kind) {
        case FieldKind::Number:
            // Adding the column's index keeps the number columns of a row apart: for x = 100007,
            // column 0 gets 7 and column 3 gets 10.
            values.append(QStringLiteral("(x % 100000) + %1").arg(c));
            break;
        case FieldKind::Date:
            values.append(QStringLiteral("DATE '2020-01-01' + (x % 2000)"));
            break;
        case FieldKind::Text:
            // The text is cut to the column's declared size, so a long column name or row number
            // cannot overrun it.
            values.append(QStringLiteral("left('%1 ' || x, %2)").arg(column.name).arg(column.size));
            break;
        }
    }
    server.execOnce(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM generate_series(1, %4) x")
                        .arg(quoteIdentifier(spec->tableName), names.join(u','), values.join(u','))
                        .arg(rows));
    // VACUUM cannot run inside a transaction block, so it is a statement of its own. It settles
    // the new rows and their statistics here, which the first timed read would otherwise partly
    // pay for.
    server.execOnce(QStringLiteral("VACUUM ANALYZE %1").arg(quoteIdentifier(spec->tableName)));
}

QString postgresProgram(const QString &name)
{
    // Sorted by name, so the last folder is taken: with 15 and 16 installed, the programs of 16
    // run. Without any version folder the result is an empty string.
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return versions.isEmpty() ? QString()
                              : QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(versions.last(), name);
}

struct Side {
    explicit Side(const char *what)
        : name(what)
    {}
    // Not copied: the text must outlive the Side, as the string literals in main do.
    const char *name;
    std::vector<double> seconds;
    // The highest peak of all rounds, not a median.
    double peakMegabytes = 0;
    void add(const bench::ChildRun &run)
    {
        // A failed run throws before anything is recorded, so its time never enters the median.
        if (run.exitCode != 0)
            throw EDBEngineError(
                QStringLiteral("%1 failed (exit code %2)").arg(QString::fromLatin1(name)).arg(run.exitCode));
        seconds.push_back(run.seconds);
        peakMegabytes = std::max(peakMegabytes, run.peakMegabytes);
    }
    // Counts two runs made one after the other as one: times add up, but memory is the larger
    // peak, as they never run together. Runs of 12 s at 40 MB and 30 s at 25 MB give 42 s at 40
    // MB. The first nonzero exit code is kept.
    void add(const bench::ChildRun &first, const bench::ChildRun &second)
    {
        bench::ChildRun both = first;
        both.exitCode = first.exitCode != 0 ? first.exitCode : second.exitCode;
        both.seconds = first.seconds + second.seconds;
        both.peakMegabytes = std::max(first.peakMegabytes, second.peakMegabytes);
        add(both);
    }
    double median() const { return bench::median(seconds); }
};

// A null anchor leaves the ratio column blank.
void print(const Side &side, const Side *anchor)
{
    std::printf("%-58s %9.2f %9.0f", side.name, side.median(), side.peakMegabytes);
    if (anchor)
        std::printf(" %7.2f", bench::pairedRatio(side.seconds, anchor->seconds));
    std::printf("\n");
}

// The newest backup that is not the one a restore keeps of the tables it replaces.
QString newestBackup(const QString &databaseName)
{
    // An empty name in newest means nothing has been chosen yet, and is what the caller gets when
    // no backup qualifies. Of two taken at the same time, the one listed first stays.
    const BackupStore store(backupfolder::location(databaseName));
    BackupEntry newest;
    for (const BackupEntry &entry : store.list())
        if (entry.kind != BackupKind::BeforeRestore && (newest.name.isEmpty() || entry.taken > newest.taken))
            newest = entry;
    return newest.name;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and so becomes 1 row.
    if (argc > 1)
        rowCount = std::max(1, QByteArray(argv[1]).toInt());
    const std::optional<ServerConnection> given = bench::benchServer("bench_pgbackup");
    if (!given)
        return 2;
    // A second argument times another build of the tool.
    const QString tool = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QStringLiteral("../tools/db/tivelmar-db"));
    const QString pgDump = postgresProgram(QStringLiteral("pg_dump"));
    const QString pgRestore = postgresProgram(QStringLiteral("pg_restore"));
    try {
        const ServerConnection admin = *given;
        const ServerConnection benchServer = bench::freshDatabase(admin, benchDatabase);
        {
            // The inner block ends this filling session before the first timed program starts.
            PgConnection server(benchServer, QStringLiteral("bench"));
            server.open();
            server.allowBulkWork();
            pgschema::createTables(server);
            fill(server, QStringLiteral("Alunos.DB"), rowCount);
            fill(server, QStringLiteral("Presenca.DB"), 2 * rowCount);
        }
        std::printf("%d students and %d attendance entries on the server; medians of %d alternated rounds\n",
                    rowCount, 2 * rowCount, rounds);

        QTemporaryDir root;
        // Set before the database name and backup folder are worked out below, so that this
        // process looks where the child programs write.
        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        qputenv("TIVELMAR_DATABASE", benchServer.connectionString().toUtf8());
        const QString databaseName = databasesetup::programDatabaseName();
        const QString dumpFile = root.filePath(QStringLiteral("tivelmar.dump"));
        const QString connection = QStringLiteral("--dbname=") + benchServer.connectionString();
        // Each call writes over the same dump file, which restoreDump then reads, so dump must
        // come first.
        const auto dump = [&] {
            return bench::runChild(pgDump,
                                   {QStringLiteral("-Fc"), QStringLiteral("--file=") + dumpFile, connection});
        };
        // The existing tables are dropped and made again in a single transaction, so a failure
        // leaves the database as it was.
        const auto restoreDump = [&] {
            return bench::runChild(pgRestore, {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                               QStringLiteral("--single-transaction"), connection, dumpFile});
        };
        Side backup{"tivelmar-db backup"};
        Side dumped{"pg_dump -Fc"};
        Side restore{"tivelmar-db restore (its own safety backup included)"};
        Side dumpAndRestore{"pg_dump -Fc + pg_restore --clean"};
        Side restoredOnly{"pg_restore --clean alone"};
        for (int round = 0; round < rounds; ++round) {
            const bool programFirst = round % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                // True once per round: in round 0 for side 0, in round 1 for side 1. Over 5 rounds
                // the program goes first in three and the PostgreSQL tools in two.
                if ((side == 0) == programFirst) {
                    backup.add(bench::runChild(tool, {QStringLiteral("backup")}));
                    // The backup name is looked up only after the backup above has succeeded,
                    // since a failed one throws.
                    restore.add(
                        bench::runChild(tool, {QStringLiteral("restore"), newestBackup(databaseName)}));
                } else {
                    const bench::ChildRun made = dump();
                    dumped.add(made);
                    const bench::ChildRun put = restoreDump();
                    restoredOnly.add(put);
                    // The same dump run counts twice, alone and as part of this sum: the program's
                    // restore makes a safety backup first, so its fair anchor is a dump plus a
                    // restore.
                    dumpAndRestore.add(made, put);
                }
            }
            // The backups of a round are not needed by the next; the disk is.
            QDir(backupfolder::location(databaseName)).removeRecursively();
        }
        // Both ways between the server and the table files of a database folder.
        Side copyFrom{"tivelmar-db copy --from (server to folder)"};
        Side copyTo{"tivelmar-db copy --to --replace (folder to server)"};
        for (int round = 0; round < rounds; ++round) {
            // copy --from is run without --replace, so the folder of the previous round is cleared
            // first. The copy --to below then sends back the files it wrote.
            QDir(root.filePath(QStringLiteral("D"))).removeRecursively();
            copyFrom.add(bench::runChild(
                tool, {QStringLiteral("copy"), QStringLiteral("--from"), benchServer.connectionString()}));
            copyTo.add(bench::runChild(tool, {QStringLiteral("copy"), QStringLiteral("--to"),
                                              benchServer.connectionString(), QStringLiteral("--replace")}));
        }
        std::printf("%-58s %9s %9s %7s\n", "", "s", "peak MB", "ratio");
        print(dumped, nullptr);
        print(backup, &dumped);
        print(restoredOnly, nullptr);
        print(dumpAndRestore, nullptr);
        print(restore, &dumpAndRestore);
        // Width 27 spans the three columns of the heading with their gaps (9 + 1 + 9 + 1 + 7),
        // which puts this number under "ratio".
        std::printf("%-58s %27.2f\n", "  restore / pg_restore alone",
                    bench::pairedRatio(restore.seconds, restoredOnly.seconds));
        print(copyFrom, nullptr);
        print(copyTo, nullptr);
        const QString size = QStringLiteral("%1 students").arg(rowCount);
        // The last argument is the goal for the ratio; the two memory lines pass 0.
        bench::printRatio(QStringLiteral("backup, PostgreSQL %1 / pg_dump -Fc").arg(size), backup.seconds,
                          dumped.seconds, 1.3);
        bench::printRatio(QStringLiteral("backup, PostgreSQL %1, peak memory / pg_dump -Fc").arg(size),
                          backup.peakMegabytes, dumped.peakMegabytes, 0);
        bench::printRatio(
            QStringLiteral("restore, PostgreSQL %1 (its safety backup included) / pg_dump -Fc + pg_restore")
                .arg(size),
            restore.seconds, dumpAndRestore.seconds, 1.5);
        bench::printRatio(QStringLiteral("restore, PostgreSQL %1 / pg_restore --clean alone").arg(size),
                          restore.seconds, restoredOnly.seconds, 3);
        bench::printRatio(
            QStringLiteral("restore, PostgreSQL %1, peak memory / pg_dump -Fc + pg_restore").arg(size),
            restore.peakMegabytes, dumpAndRestore.peakMegabytes, 0);
        // A session cannot drop the database it is connected to, so this one uses the admin
        // connection. FORCE ends sessions still open on it.
        PgConnection session(admin, QStringLiteral("bench"));
        session.open();
        session.execOnce(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(benchDatabase));
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
