// Times "tivelmar-db export Alunos" against the sqlite3 shell's CSV output of the same file
// ("sqlite3 -csv FILE 'SELECT * FROM Alunos'"), both whole processes writing to /dev/null, their
// rounds taken in turn, at 1,000, 100,000 and 1,000,000 students. Not a test: prints medians, peak
// memory and the ratios.
//
// bench_export [MAX-ROWS] stops after the sizes up to MAX-ROWS. With TIVELMAR_BENCH_PG (a libpq
// connection string of a user who may create databases) the 100,000 students are also copied to
// the server and exported from there against psql's \copy ... csv.

#include "benchrun.h"
#include "benchserver.h"
#include "benchtables.h"
#include "engines/sqlite/databasesetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace tivelmar;

namespace {

// The same table on a server (copied there from the folder) against psql's \copy of it as CSV.
void exportFromServer(const QString &tool)
{
    const std::optional<ServerConnection> admin = bench::benchServer("bench_export");
    if (!admin)
        return;
    const QString server = bench::copiedToServer(tool, *admin, QStringLiteral("tivelmar_bench_export"));
    double ourPeak = 0;
    double psqlPeak = 0;
    const auto samples = bench::alternate(
        5,
        {[&] {
             qputenv("TIVELMAR_DATABASE", server.toUtf8());
             const double ms = bench::timedMs(
                 bench::runChild(tool, {QStringLiteral("export"), QStringLiteral("Alunos")}), ourPeak);
             qunsetenv("TIVELMAR_DATABASE");
             return ms;
         },
         [&] {
             return bench::timedMs(bench::runChild(QStringLiteral("psql"),
                                                   {server, QStringLiteral("-c"),
                                                    QStringLiteral("\\copy \"Alunos\" TO STDOUT WITH CSV")}),
                                   psqlPeak);
         }});
    const double ours = bench::median(samples[0]);
    const double psql = bench::median(samples[1]);
    std::printf("%9s %12.1f %12.1f %8.2f %12.1f %12.1f  (PostgreSQL, against psql \\copy ... csv)\n",
                "100000", ours, psql, bench::pairedRatio(samples[0], samples[1]), ourPeak, psqlPeak);
    bench::printRatio(QStringLiteral("export Alunos, PostgreSQL 100000 rows / psql \\copy csv"), samples[0],
                      samples[1], 1.5);
    bench::printRatio(QStringLiteral("export Alunos, PostgreSQL 100000 rows, peak memory / psql \\copy csv"),
                      ourPeak, psqlPeak, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int maxRows = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1'000'000;
    const QString tool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/db/tivelmar-db"));
    if (!QFileInfo(tool).isExecutable()) {
        std::fprintf(stderr, "tivelmar-db not found at %s\n", qPrintable(tool));
        return 1;
    }
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    const QString students = QDir(folder).filePath(QStringLiteral("Alunos.DB"));

    std::printf("%9s %12s %12s %8s %12s %12s\n", "rows", "export ms", "sqlite3 ms", "ratio", "export MB",
                "sqlite3 MB");
    int filled = 0;
    for (const int rows : {1'000, 100'000, 1'000'000}) {
        if (rows > maxRows)
            break;
        if (!bench::fillStudents(students, rows - filled))
            return 1;
        filled = rows;
        double ourPeak = 0;
        double shellPeak = 0;
        const auto samples = bench::alternate(
            rows >= 1'000'000 ? 5 : 7,
            {
                [&] {
                    return bench::timedMs(
                        bench::runChild(tool, {QStringLiteral("export"), QStringLiteral("Alunos")}), ourPeak);
                },
                [&] {
                    return bench::timedMs(
                        bench::runChild(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), students,
                                                                    QStringLiteral("SELECT * FROM Alunos")}),
                        shellPeak);
                },
            });
        const double ours = bench::median(samples[0]);
        const double shell = bench::median(samples[1]);
        std::printf("%9d %12.1f %12.1f %8.2f %12.1f %12.1f\n", rows, ours, shell,
                    bench::pairedRatio(samples[0], samples[1]), ourPeak, shellPeak);
        bench::printRatio(QStringLiteral("export Alunos, SQLite %1 rows / sqlite3 -csv").arg(rows),
                          samples[0], samples[1], rows >= 100'000 ? 1.2 : 0);
        bench::printRatio(
            QStringLiteral("export Alunos, SQLite %1 rows, peak memory / sqlite3 -csv").arg(rows), ourPeak,
            shellPeak, 0);
        if (rows == 100'000 && qEnvironmentVariableIsSet("TIVELMAR_BENCH_PG"))
            exportFromServer(tool);
    }
    return 0;
}
