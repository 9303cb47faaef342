// Times the program's start, from exec to the first paint of its maximized control panel, against
// a bare Qt main window with a menu bar and a status bar shown the same way: both whole processes
// on the offscreen platform, their rounds taken in turn, at 1,000, 100,000 and 1,000,000 students
// with twice as many attendance entries, the first of which names the last student. Not a test:
// prints medians, peak memory and the ratios.
//
// bench_startup [MAX-STUDENTS] stops after the sizes up to MAX-STUDENTS. With "program" as its
// only argument it is the program's side (main.cpp's start); the bare side is bench_barewindow,
// which links nothing but Qt Widgets. Both quit at their first paint.

#include "app/startup.h"
#include "benchrun.h"
#include "benchtables.h"
#include "data/databasesetup.h"
#include "quitatfirstpaint.h"
#include "toolkit/tapplication.h"

#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tivelmar;

namespace {

int runProgram(int argc, char *argv[])
{
    // As main.cpp does.
    TApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/mainicon.png")));
    bench::QuitAtFirstPaint quit;
    app.installEventFilter(&quit);
    return tivelmar::runProgram(app);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && qstrcmp(argv[1], "program") == 0)
        return runProgram(argc, argv);

    QCoreApplication app(argc, argv);
    const int maxStudents = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1'000'000;
    const QString self = QCoreApplication::applicationFilePath();
    const QString barePath =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_barewindow"));
    std::printf("%9s %12s %12s %8s %12s %12s %8s\n", "students", "program ms", "bare ms", "ratio",
                "program MB", "bare MB", "ratio");
    for (const int students : {1'000, 100'000, 1'000'000}) {
        if (students > maxStudents)
            break;
        QTemporaryDir root;
        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        const QDir folder(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder);
        if (!bench::fillStudents(folder.filePath(QStringLiteral("Alunos.DB")), students) ||
            !bench::fillAttendance(folder.filePath(QStringLiteral("Presenca.DB")), students))
            return 1;
        double programPeak = 0;
        double barePeak = 0;
        const auto side = [&](bool isBare, double &peak) {
            return [&, isBare] {
                return bench::timedMs(
                    bench::runChild(isBare ? barePath : self,
                                    isBare ? QStringList() : QStringList{QStringLiteral("program")},
                                    "/dev/null", "/dev/null"),
                    peak);
            };
        };
        // One start of each first: the day's automatic backup runs at the first start only.
        bench::alternate(1, {side(false, programPeak), side(true, barePeak)});
        programPeak = barePeak = 0;
        const auto samples = bench::alternate(9, {side(false, programPeak), side(true, barePeak)});
        const double program = bench::median(samples[0]);
        const double bare = bench::median(samples[1]);
        std::printf("%9d %12.1f %12.1f %8.2f %12.1f %12.1f %8.2f\n", students, program, bare, program / bare,
                    programPeak, barePeak, programPeak / barePeak);
        bench::printRatio(
            QStringLiteral("start-up to the control panel, %1 students / bare main window").arg(students),
            program, bare, 1.2);
        bench::printRatio(
            QStringLiteral("start-up peak memory, %1 students / bare main window").arg(students), programPeak,
            barePeak, 1.3);
    }
    return 0;
}
