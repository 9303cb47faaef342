// Times "tivelmar-db backup FOLDER" of a database of a million students (copy of the three table
// files, check, count, checksums, manifest, rename) against the sqlite3 shell's ".backup" of the
// student file alone, and "tivelmar-db restore NAME" (the current files kept as a backup first)
// against the sqlite3 shell's ".backup" of each current file plus its ".restore" of each of the
// backup's files; all whole processes, their rounds taken in turn. Not a test: prints medians,
// peak memory and the median of the rounds' ratios.
//
// bench_backup [ROWS [TOOL]] fills fewer students; TOOL times another build of tivelmar-db.

#include "benchrun.h"
#include "benchtables.h"
#include "engines/sqlite/databasesetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace tivelmar;

namespace {

// An odd count, so each median is the figure of a round that was really run. Both comparisons,
// backup and restore, share it.
constexpr int rounds = 5;

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before applicationDirPath() below, which needs the application object to find the
    // default tool.
    QCoreApplication app(argc, argv);
    // Text that isn't a number converts to 0 and is raised to 1, so "abc" fills one student.
    const int rowCount = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1'000'000;
    const QString tool = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QStringLiteral("../tools/db/tivelmar-db"));
    QTemporaryDir root;
    // Set before createDatabase and before the first child starts, so that this process and the
    // tool work on the same database under the temporary folder, which is deleted when root goes
    // out of scope.
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    const QString path = QDir(folder).filePath(QStringLiteral("Alunos.DB"));

    QElapsedTimer timer;
    timer.start();
    // Only the student file is filled; the other two tables stay as createDatabase left them.
    if (!bench::fillStudents(path, rowCount))
        return 1;
    std::printf("made %d student rows in %.1f s (%.0f MB)\n", rowCount, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);

    const QString shellTarget = root.filePath(QStringLiteral("shell-copy.DB"));
    const QString backups = root.filePath(QStringLiteral("Backups"));
    double shellPeak = 0;
    double backupPeak = 0;
    // The order of the two functions fixes the indexes used below: samples[0] is the sqlite3
    // shell, samples[1] the tool.
    const auto samples = bench::alternate(
        rounds,
        {[&] {
             // Last round's copy is removed before the child starts, so the removal isn't in its
             // time and each round writes a new file.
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
    // Ratios are taken round by round, then their median. Backup times 100, 300, 90 against 50,
    // 200, 60 give 2.0, 1.5, 1.5 and so 1.5, where dividing the medians (100 / 60) would give
    // 1.67. Memory is a plain quotient of the two peaks.
    std::printf("ratio backup / sqlite3 .backup (median of the rounds' ratios): %.2f, peak memory %.2f\n",
                bench::pairedRatio(samples[1], samples[0]), backupPeak / shellPeak);
    bench::printRatio(QStringLiteral("backup, SQLite %1 students / sqlite3 .backup").arg(rowCount),
                      samples[1], samples[0], 1.5);
    bench::printRatio(
        QStringLiteral("backup, SQLite %1 students, peak memory / sqlite3 .backup").arg(rowCount), backupPeak,
        shellPeak, 0);

    // The backup put back, each round over the files as the last round left them.
    QDir(backups).removeRecursively();
    // Without a folder argument the backup lands in the program's own Backups folder, where
    // restore can find it by name.
    if (bench::runChild(tool, {QStringLiteral("backup")}).exitCode != 0)
        return 1;
    // Looked up before the first restore, while this backup is the only one there; each restore
    // adds another beside it.
    const QString backupFolder = QDir(root.filePath(QStringLiteral("D/Dirizazuvize/Backups")))
                                     .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                                     .value(0)
                                     .absoluteFilePath();
    const QStringList files{QStringLiteral("Alunos.DB"), QStringLiteral("Instrutores.DB"),
                            QStringLiteral("Presenca.DB")};
    const QString kept = root.filePath(QStringLiteral("kept"));
    // Clears what either side left behind: the shell's copies and every backup folder except the
    // one being restored. Both sides call it before their timed children, so leftovers don't pile
    // up over the rounds. Hidden folders are listed too, or they would be missed.
    const auto dropKept = [&] {
        QDir(kept).removeRecursively();
        for (const QFileInfo &entry : QDir(QFileInfo(backupFolder).path())
                                          .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            if (entry.absoluteFilePath() != backupFolder)
                QDir(entry.absoluteFilePath()).removeRecursively();
    };
    double shellRestorePeak = 0;
    double restorePeak = 0;
    const auto restoreSamples = bench::alternate(
        rounds,
        {[&] {
             dropKept();
             // dropKept has just removed this folder, and sqlite3 doesn't create missing folders
             // for its output.
             QDir().mkpath(kept);
             double ms = 0;
             for (const QString &file : files) {
                 const QString live = QDir(folder).filePath(file);
                 // The live file is copied before .restore overwrites it. A round adds up six
                 // processes, two for each of three files, against the tool's single one.
                 ms += bench::timedMs(
                     bench::runChild(QStringLiteral("sqlite3"),
                                     {live, QStringLiteral(".backup '%1'").arg(QDir(kept).filePath(file))}),
                     shellRestorePeak);
                 ms += bench::timedMs(
                     bench::runChild(
                         QStringLiteral("sqlite3"),
                         {live, QStringLiteral(".restore '%1'").arg(QDir(backupFolder).filePath(file))}),
                     shellRestorePeak);
             }
             return ms;
         },
         [&] {
             dropKept();
             // restore takes the backup's name, so only the last part of the path is passed.
             return bench::timedMs(
                 bench::runChild(tool, {QStringLiteral("restore"), QFileInfo(backupFolder).fileName()}),
                 restorePeak);
         }});
    std::printf("sqlite3 .backup + .restore of the three files: %8.0f ms, peak %6.1f MB\n",
                bench::median(restoreSamples[0]), shellRestorePeak);
    std::printf("tivelmar-db restore (current files kept):      %8.0f ms, peak %6.1f MB\n",
                bench::median(restoreSamples[1]), restorePeak);
    std::printf("ratio restore / sqlite3 (median of the rounds' ratios): %.2f\n",
                bench::pairedRatio(restoreSamples[1], restoreSamples[0]));
    bench::printRatio(
        QStringLiteral("restore, SQLite %1 students / sqlite3 .backup + .restore of the three files")
            .arg(rowCount),
        restoreSamples[1], restoreSamples[0], 1.5);
    // The ratios don't change the exit status; main returns 1 only when the filling or the untimed
    // backup fails.
    return 0;
}
