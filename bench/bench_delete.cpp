// Times a delete through the record cursor (TTable::deleteRecord, as Excluir does: the record kept
// for 30 days in the same transaction, the next record read) against the raw SQLite C API's delete
// of one record in a transaction of its own, on two files filled alike. The two sides take turns,
// round by round. Not a test: prints medians and their ratio.
//
// bench_delete [ROWS]

#include "benchrun.h"
#include "benchtables.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/tableschemas.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace tivelmar;

namespace {

int rowCount = 100'000;
constexpr int rounds = 7;
constexpr int deletesPerRound = 100;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(rounds * deletesPerRound + 1, QByteArray(argv[1]).toInt());
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    const QString cursorPath = QDir(folder).filePath(QStringLiteral("Alunos.DB"));
    const QString rawPath = QDir(root.path()).filePath(QStringLiteral("raw.DB"));
    databasesetup::createTableFile(rawPath, *tableschemas::find(QStringLiteral("Alunos.DB")));
    if (!bench::fillStudents(cursorPath, rowCount) || !bench::fillStudents(rawPath, rowCount))
        return 1;

    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();

    // The raw side: the same durability as the table engine's (a rollback journal, synced).
    sqlite3 *db = nullptr;
    sqlite3_open_v2(rawPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt *remove = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM Alunos WHERE tivelmar_key = ?", -1, &remove, nullptr);
    qint64 rawKey = 0;

    const auto cursorSide = [&] {
        return bench::elapsedMs([&] {
                   for (int i = 0; i < deletesPerRound; ++i)
                       table.deleteRecord();
               }) /
               deletesPerRound;
    };
    const auto rawSide = [&] {
        return bench::elapsedMs([&] {
                   for (int i = 0; i < deletesPerRound; ++i) {
                       sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                       sqlite3_bind_int64(remove, 1, ++rawKey);
                       sqlite3_step(remove);
                       sqlite3_reset(remove);
                       sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                   }
               }) /
               deletesPerRound;
    };
    const std::vector<std::vector<double>> samples = bench::alternate(rounds, {cursorSide, rawSide});
    const double cursor = bench::median(samples.at(0));
    const double raw = bench::median(samples.at(1));
    std::printf("%d students, SQLite %s; median of %d rounds of %d deletes, milliseconds per delete\n",
                rowCount, sqlite3_libversion(), rounds, deletesPerRound);
    std::printf("%-36s %10s %10s %7s\n", "delete the current record", "cursor", "raw C API", "ratio");
    std::printf("%-36s %10.3f %10.3f %7.2f\n", "kept 30 days, next record read", cursor, raw, cursor / raw);
    bench::printRatio(QStringLiteral("delete a student (kept 30 days)"), cursor, raw, 0);
    sqlite3_finalize(remove);
    sqlite3_close(db);
    return 0;
}
