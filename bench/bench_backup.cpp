// Times a backup of a database of a million students against the sqlite3 shell's ".backup" of
// the same file, side by side in one run. Not a test: prints figures and their ratio.

#include "backup/backupstore.h"
#include "backup/tablesnapshot.h"
#include "benchtables.h"
#include "data/databasesetup.h"
#include "data/tableschemas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace tivelmar;

namespace {

int rowCount = 1'000'000; // the first argument may ask for fewer
constexpr int rounds = 3;

double timeShellBackup(const QString &path, const QString &target)
{
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".backup '%1'").arg(target)});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

double timeCopyOnly(const QString &path, const QString &target)
{
    QFile::remove(target);
    QElapsedTimer timer;
    timer.start();
    SqliteSnapshotSource::copyFile(path, target, true, 2048);
    return timer.nsecsElapsed() / 1e6;
}

double timeBackup(const QString &databaseFolder, const QString &backupFolder)
{
    QDir(backupFolder).removeRecursively();
    BackupStore store(backupFolder);
    SqliteSnapshotSource source(databaseFolder);
    QElapsedTimer timer;
    timer.start();
    store.make(source, BackupKind::Manual);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(1, QByteArray(argv[1]).toInt());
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
    const QString copyTarget = root.filePath(QStringLiteral("copy.DB"));
    const QString backups = root.filePath(QStringLiteral("Backups"));
    std::vector<double> shell, copy, backup;
    for (int round = 0; round < rounds; ++round) {
        shell.push_back(timeShellBackup(path, shellTarget));
        copy.push_back(timeCopyOnly(path, copyTarget));
        backup.push_back(timeBackup(folder, backups));
    }
    std::printf("sqlite3 FILE \".backup OUT\" of Alunos.DB:                  %8.0f ms (median of %d)\n",
                bench::median(shell), rounds);
    std::printf("online copy alone (our step loop):                        %8.0f ms\n", bench::median(copy));
    std::printf("tivelmar backup (copy, integrity check, count, checksum,\n"
                "  manifest, rename; all three tables):                    %8.0f ms\n",
                bench::median(backup));
    std::printf("ratio backup / sqlite3 .backup: %.2f\n", bench::median(backup) / bench::median(shell));
    return 0;
}
