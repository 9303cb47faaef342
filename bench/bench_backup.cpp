// Times "tivelmar-db backup FOLDER" of a database of a million students (copy of the three table
// files, check, count, checksums, manifest, rename) against the sqlite3 shell's ".backup" of the
// student file alone, both whole processes, their rounds taken in turn. Not a test: prints
// medians, peak memory and their ratios.
//
// bench_backup [ROWS] fills fewer students.

#include "benchrun.h"
#include "benchtables.h"
#include "data/databasesetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tivelmar;

namespace {

constexpr int rounds = 5;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1'000'000;
    const QString tool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/db/tivelmar-db"));
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    const QString path = QDir(folder).filePath(QStringLiteral("Alunos.DB"));

    QElapsedTimer timer;
    timer.start();
    if (!bench::fillStudents(path, rowCount))
        return 1;
    std::printf("made %d student rows in %.1f s (%.0f MB)\n", rowCount, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);

    const QString shellTarget = root.filePath(QStringLiteral("shell-copy.DB"));
    const QString backups = root.filePath(QStringLiteral("Backups"));
    double shellPeak = 0;
    double backupPeak = 0;
    const auto samples = bench::alternate(
        rounds,
        {[&] {
             QFile::remove(shellTarget);
             return bench::timedMs(bench::runChild(QStringLiteral("sqlite3"),
                                                   {path, QStringLiteral(".backup '%1'").arg(shellTarget)}),
                                   shellPeak);
         },
         [&] {
             QDir(backups).removeRecursively();
             return bench::timedMs(bench::runChild(tool, {QStringLiteral("backup"), backups}), backupPeak);
         }});
    const double shell = bench::median(samples[0]);
    const double backup = bench::median(samples[1]);
    std::printf("sqlite3 FILE \".backup OUT\" of Alunos.DB:   %8.0f ms, peak %6.1f MB (median of %d)\n",
                shell, shellPeak, rounds);
    std::printf("tivelmar-db backup (all three tables):       %8.0f ms, peak %6.1f MB\n", backup, backupPeak);
    std::printf("ratio backup / sqlite3 .backup: %.2f, peak memory %.2f\n", backup / shell,
                backupPeak / shellPeak);
    bench::printRatio(QStringLiteral("backup, SQLite %1 students / sqlite3 .backup").arg(rowCount), backup,
                      shell, 1.5);
    bench::printRatio(
        QStringLiteral("backup, SQLite %1 students, peak memory / sqlite3 .backup").arg(rowCount), backupPeak,
        shellPeak, 0);
    return 0;
}
