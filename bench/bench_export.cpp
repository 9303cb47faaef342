// Times "tivelmar-db export Alunos" against the sqlite3 shell's CSV output of the same file
// ("sqlite3 -csv FILE 'SELECT * FROM Alunos'"), both whole processes writing to /dev/null, their
// rounds taken in turn, at 1,000, 100,000 and 1,000,000 students. Not a test: prints medians, peak
// memory and the ratios.
//
// bench_export [MAX-ROWS] stops after the sizes up to MAX-ROWS.

#include "benchrun.h"
#include "benchtables.h"
#include "data/databasesetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tivelmar;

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
            rows >= 1'000'000 ? 3 : 7,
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
        std::printf("%9d %12.1f %12.1f %8.2f %12.1f %12.1f\n", rows, ours, shell, ours / shell, ourPeak,
                    shellPeak);
        bench::printRatio(QStringLiteral("export Alunos, SQLite %1 rows / sqlite3 -csv").arg(rows), ours,
                          shell, rows >= 100'000 ? 1.2 : 0);
        bench::printRatio(
            QStringLiteral("export Alunos, SQLite %1 rows, peak memory / sqlite3 -csv").arg(rows), ourPeak,
            shellPeak, 0);
    }
    return 0;
}
