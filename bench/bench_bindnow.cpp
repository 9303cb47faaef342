// What binding every symbol at start (-z now, Debian's bindnow hardening) costs the program's
// start: the program's start to the first paint of its control panel (bench_startupprogram,
// linked as the package links the program) against the same start linked with -z lazy
// (bench_startupprogram_lazy), whole processes on the offscreen platform, their rounds taken in
// turn on one database of 1,000 students. Not a test: prints the medians and their ratio.
//
// bench_bindnow [ROUNDS] (default 15).

#include "benchrun.h"
#include "benchtables.h"
#include "engines/sqlite/databasesetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tivelmar;

namespace {

QString besideThis(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Whether the program binds at start, as its dynamic section says.
bool bindsNow(const QString &program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    readelf.waitForFinished();
    return readelf.readAllStandardOutput().contains("BIND_NOW");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(5, QByteArray(argv[1]).toInt()) : 15;
    const QString now = besideThis(QStringLiteral("bench_startupprogram"));
    const QString lazy = besideThis(QStringLiteral("bench_startupprogram_lazy"));
    if (!bindsNow(now) || bindsNow(lazy)) {
        std::fprintf(stderr, "bench_startupprogram must bind now and bench_startupprogram_lazy must not "
                             "(configure with TIVELMAR_BIND_NOW=ON)\n");
        return 1;
    }
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QDir folder(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder);
    if (!bench::fillStudents(folder.filePath(QStringLiteral("Alunos.DB")), 1'000) ||
        !bench::fillAttendance(folder.filePath(QStringLiteral("Presenca.DB")), 1'000))
        return 1;
    double peak = 0;
    const auto side = [&](const QString &program) {
        return [&, program] {
            return bench::timedMs(bench::runChild(program, {}, "/dev/null", "/dev/null"), peak);
        };
    };
    // One start of each first: the day's automatic backup runs at the first start only, and the
    // files come into the page cache.
    bench::alternate(1, {side(now), side(lazy)});
    const auto samples = bench::alternate(rounds, {side(now), side(lazy)});
    const double ours = bench::median(samples[0]);
    const double anchor = bench::median(samples[1]);
    std::printf("%8s %12s %12s %8s\n", "rounds", "-z now ms", "-z lazy ms", "ratio");
    std::printf("%8d %12.1f %12.1f %8.3f\n", rounds, ours, anchor,
                bench::pairedRatio(samples[0], samples[1]));
    bench::printRatio(QStringLiteral("start-up with -z now / with -z lazy"), samples[0], samples[1], 1.02);
    return 0;
}
