// Times the registration windows' find (TTable::findNext, as the find box calls it) over 1,000,000
// students against a plain SQLite C API query that finds the same row: SQLite's own instr() on the
// name for the text as it is stored (SQLite has no folding of its own), from the current record's
// key on, then from the start when nothing follows. The two sides take turns, round by round; the
// ratio is the median of the rounds' own ratios. Not a test.
//
// bench_find [ROWS]

#include "benchrun.h"
#include "benchtables.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitereader.h"
#include "storage/tableschemas.h"
#include "storage/textfold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace tivelmar;

namespace {

int rowCount = 1'000'000;
constexpr int rounds = 7;
const char accented[] = "Conceição Ávila Brandão";

// Every column the cursor reads, so that the raw side hands out the same row.
QString selectList()
{
    QStringList names{QStringLiteral("tivelmar_key")};
    for (const ColumnSpec &column : tableschemas::find(QStringLiteral("Alunos.DB"))->columns)
        names.append(u'"' + column.name + u'"');
    return names.join(u',');
}

// The raw find: the first matching row after key, else the first from the start.
qint64 rawFind(sqlite3_stmt *after, sqlite3_stmt *fromStart, const QByteArray &stored, qint64 key)
{
    const auto run = [&](sqlite3_stmt *statement, bool withKey) -> qint64 {
        sqlite3_bind_text(statement, 1, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
        if (withKey)
            sqlite3_bind_int64(statement, 2, key);
        qint64 found = 0;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            found = sqlite3_column_int64(statement, 0);
            for (int c = 1; c < sqlite3_column_count(statement); ++c)
                sqlite3_column_text(statement, c); // the row's values, as the cursor takes them
        }
        sqlite3_reset(statement);
        return found;
    };
    const qint64 found = run(after, true);
    return found ? found : run(fromStart, false);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(1000, QByteArray(argv[1]).toInt());
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString path = QDir(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder)
                             .filePath(QStringLiteral("Alunos.DB"));
    if (!bench::fillStudents(path, rowCount))
        return 1;
    // The raw side steps SQLite's own statements with SQLite's own functions.
    SqliteConnection connection(path, SqliteConnection::Mode::ReadWrite);
    sqlite3 *db = connection.handle();
    // One accented name three quarters of the way in: a find from the first record reads that far.
    const QByteArray update = QStringLiteral("UPDATE Alunos SET NomeAluno = '%1' WHERE tivelmar_key = %2")
                                  .arg(QString::fromUtf8(accented))
                                  .arg(rowCount * 3 / 4)
                                  .toUtf8();
    sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr);
    std::printf("%d students (%.0f MB), SQLite %s; median of %d rounds, milliseconds\n", rowCount,
                QFileInfo(path).size() / 1e6, sqlite3_libversion(), rounds);

    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();

    const QString select =
        QStringLiteral("SELECT %1 FROM Alunos WHERE instr(\"NomeAluno\", ?) > 0").arg(selectList());
    sqlite3_stmt *after = nullptr;
    sqlite3_stmt *fromStart = nullptr;
    sqlite3_prepare_v2(
        db, (select + QStringLiteral(" AND tivelmar_key > ? ORDER BY tivelmar_key LIMIT 1")).toUtf8(), -1,
        &after, nullptr);
    sqlite3_prepare_v2(db, (select + QStringLiteral(" ORDER BY tivelmar_key LIMIT 1")).toUtf8(), -1,
                       &fromStart, nullptr);

    struct Case {
        const char *what;
        QString typed;
        QString stored; // what the plain query looks for
    };
    const Case cases[] = {
        {"found 3/4 in (accents, case)", QStringLiteral("conceicao avila"),
         QStringLiteral("Conceição Ávila")},
        {"not found (reads all, twice)", QStringLiteral("xavier"), QStringLiteral("xavier")}};
    std::printf("%-32s %10s %10s %7s\n", "find from the first record", "cursor", "raw C API", "ratio");
    for (const Case &c : cases) {
        const QByteArray stored = c.stored.toUtf8();
        std::vector<double> cursorTimes, rawTimes;
        qint64 cursorFound = 0, rawFound = 0;
        for (int round = 0; round < rounds; ++round) {
            table.first();
            const qint64 firstKey = table.bookmark().toLongLong();
            const auto cursorSide = [&] {
                cursorTimes.push_back(bench::elapsedMs([&] {
                    cursorFound = table.findNext({QStringLiteral("NomeAluno"), c.typed, {}, std::nullopt})
                                      ? table.bookmark().toLongLong()
                                      : 0;
                }));
            };
            const auto rawSide = [&] {
                rawTimes.push_back(
                    bench::elapsedMs([&] { rawFound = rawFind(after, fromStart, stored, firstKey); }));
            };
            // Each side goes first every other round, so that neither always finds the pages warm.
            if (round % 2 == 0) {
                cursorSide();
                rawSide();
            } else {
                rawSide();
                cursorSide();
            }
        }
        if (cursorFound != rawFound)
            std::fprintf(stderr, "the two sides found different rows (%lld, %lld)\n", qlonglong(cursorFound),
                         qlonglong(rawFound));
        const double cursor = bench::median(cursorTimes);
        const double raw = bench::median(rawTimes);
        std::vector<double> ratios;
        for (size_t i = 0; i < cursorTimes.size(); ++i)
            ratios.push_back(cursorTimes[i] / rawTimes[i]);
        const double ratio = bench::median(ratios);
        std::printf("%-32s %10.1f %10.1f %7.2f\n", c.what, cursor, raw, ratio);
        bench::printRatio(QStringLiteral("find, %1 students: %2 / C API instr()")
                              .arg(rowCount)
                              .arg(QLatin1StringView(c.what)),
                          cursor, cursor / ratio, 2);
    }
    sqlite3_finalize(after);
    sqlite3_finalize(fromStart);
    return 0;
}
