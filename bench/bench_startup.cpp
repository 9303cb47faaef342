// Times the program's start, from exec to the first paint of its maximized control panel, against
// a bare Qt main window with a menu bar and a status bar shown the same way: both whole processes
// on a real X server of the benchmark's own (Xvfb), their rounds taken in turn, at 1,000, 100,000
// and 1,000,000 students with twice as many attendance entries, the first of which names the last
// student. With a server (TIVELMAR_BENCH_PG) the same tables are copied there and the program
// starts on it too. Not a test: prints medians, peak memory and the median of the rounds' ratios.
//
// bench_startup [MAX-STUDENTS] stops after the sizes up to MAX-STUDENTS. The program's side is the
// shipped tivelmar, the bare side bench_barewindow, which links nothing but Qt Widgets; the first
// paint of each is seen by the X server (see firstpaint.h), and each is ended there.

#include "benchrun.h"
#include "benchserver.h"
#include "benchtables.h"
#include "engines/sqlite/databasesetup.h"
#include "firstpaint.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace tivelmar;

namespace {

QString besideThis(const QString &relativePath)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
}

// The program's start (with database as TIVELMAR_DATABASE, empty for the table files) against the
// bare window, alternated; prints the lines of the table and the ratios.
void compare(bench::FirstPaintTimer &screen, int students, const QString &engine, const QString &database)
{
    const QString program = besideThis(QStringLiteral("../src/app/tivelmar"));
    const QString bare = besideThis(QStringLiteral("bench_barewindow"));
    double programPeak = 0;
    double barePeak = 0;
    const auto side = [&](const QString &path, double &peak, const QString &databaseSetting) {
        return [&, path, databaseSetting] {
            qputenv("TIVELMAR_DATABASE", databaseSetting.toUtf8());
            const double ms = bench::timedMs(screen.run(path, {}), peak);
            qunsetenv("TIVELMAR_DATABASE");
            return ms;
        };
    };
    // One start of each first: files and libraries come into the system's cache.
    bench::alternate(1, {side(program, programPeak, database), side(bare, barePeak, QString())});
    programPeak = barePeak = 0;
    const auto samples =
        bench::alternate(9, {side(program, programPeak, database), side(bare, barePeak, QString())});
    const double ours = bench::median(samples[0]);
    const double anchor = bench::median(samples[1]);
    std::printf("%9d %-10s %12.1f %12.1f %8.2f %12.1f %12.1f %8.2f\n", students, qPrintable(engine), ours,
                anchor, bench::pairedRatio(samples[0], samples[1]), programPeak, barePeak,
                programPeak / barePeak);
    const QString on = database.isEmpty() ? QString() : QStringLiteral(" on PostgreSQL");
    bench::printRatio(QStringLiteral("start-up to the control panel%1, %2 students / bare main window")
                          .arg(on)
                          .arg(students),
                      samples[0], samples[1], 1.2);
    bench::printRatio(
        QStringLiteral("start-up peak memory%1, %2 students / bare main window").arg(on).arg(students),
        programPeak, barePeak, 1.3);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::FirstPaintTimer screen;
    if (!screen.valid()) {
        std::fprintf(stderr,
                     "bench_startup: Xvfb (Debian: xvfb) with the Damage extension cannot be started\n");
        return 2;
    }
    const int maxStudents = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1'000'000;
    const QString tool = besideThis(QStringLiteral("../tools/db/tivelmar-db"));
    std::optional<ServerConnection> admin;
    if (qEnvironmentVariableIsSet("TIVELMAR_BENCH_PG"))
        admin = bench::benchServer("bench_startup");
    std::printf("%9s %-10s %12s %12s %8s %12s %12s %8s\n", "students", "engine", "program ms", "bare ms",
                "ratio", "program MB", "bare MB", "ratio");
    for (const int students : {1'000, 100'000, 1'000'000}) {
        if (students > maxStudents)
            break;
        QTemporaryDir root;
        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        const QDir folder(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder);
        if (!bench::fillStudents(folder.filePath(QStringLiteral("Alunos.DB")), students) ||
            !bench::fillAttendance(folder.filePath(QStringLiteral("Presenca.DB")), students))
            return 1;
        compare(screen, students, QStringLiteral("SQLite"), QString());
        if (!admin)
            continue;
        compare(screen, students, QStringLiteral("PostgreSQL"),
                bench::copiedToServer(tool, *admin, QStringLiteral("tivelmar_bench_startup")));
    }
    return 0;
}
