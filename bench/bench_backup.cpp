// Times a backup of a database of a million students against the sqlite3 shell's ".backup" of
// the same file, side by side in one run. Not a test: prints figures and their ratio.

#include "backup/backupstore.h"
#include "backup/tablesnapshot.h"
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

// Fills the student file with the C API in one transaction: the fill is not what is measured.
bool fill(const QString &path)
{
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList names;
    for (const ColumnSpec &column : spec->columns)
        names.append(u'"' + column.name + u'"');
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const QByteArray sql =
        QStringLiteral("INSERT INTO Alunos (%1) VALUES (%2)")
            .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u','))
            .toUtf8();
    sqlite3_stmt *insert = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) == SQLITE_OK;
    for (int row = 0; row < rowCount && ok; ++row) {
        for (int c = 0; c < spec->columns.size(); ++c) {
            const ColumnSpec &column = spec->columns.at(c);
            if (column.kind == FieldKind::Number) {
                sqlite3_bind_double(insert, c + 1, double(row % 100000) + c);
            } else {
                const QByteArray text =
                    column.kind == FieldKind::Date
                        ? QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate).toUtf8()
                        : QStringLiteral("%1 %2").arg(column.name.left(column.size - 8)).arg(row).toUtf8();
                sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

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
    if (!fill(path))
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
                median(shell), rounds);
    std::printf("online copy alone (our step loop):                        %8.0f ms\n", median(copy));
    std::printf("tivelmar backup (copy, integrity check, count, checksum,\n"
                "  manifest, rename; all three tables):                    %8.0f ms\n",
                median(backup));
    std::printf("ratio backup / sqlite3 .backup: %.2f\n", median(backup) / median(shell));
    return 0;
}
