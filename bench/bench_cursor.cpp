// Times the record cursor on a table of a million students against SQLite's own C API on the same
// file: open, First, Last, Next and Prior with a turn of the event loop between steps (as between a
// person's clicks), a walk without turns, and jumps to records deep in the table. Not a test:
// prints figures and their ratios, cursor over raw.

#include "benchrun.h"
#include "benchtables.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/tableschemas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace tivelmar;

namespace {

int rowCount = 1'000'000; // the first argument may ask for fewer, to profile
constexpr int rounds = 5;

QString studentsPath()
{
    return QDir(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder)
        .filePath(QStringLiteral("Alunos.DB"));
}

QStringList quotedColumns()
{
    QStringList names;
    for (const ColumnSpec &column : tableschemas::find(QStringLiteral("Alunos.DB"))->columns)
        names.append(u'"' + column.name + u'"');
    return names;
}

sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return statement;
}

// Microseconds per call of f over count calls.
double timedCalls(int count, const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        f();
    return timer.nsecsElapsed() / 1e3 / count;
}

// Microseconds per call of f, the median of several rounds of count calls.
double perCall(int count, const std::function<void()> &f)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
        times.push_back(timedCalls(count, f));
    return bench::median(times);
}

// Microseconds per call of the cursor and of its raw counterpart: rounds of count calls each, the
// two sides in turn round by round; medians, and the median of the rounds' ratios.
struct PerCall {
    double cursor;
    double raw;
    double ratio; // the median of the rounds' ratios
};

PerCall perCall(int count, const std::function<void()> &cursor, const std::function<void()> &raw)
{
    const auto samples = bench::alternate(
        rounds, {[&] { return timedCalls(count, cursor); }, [&] { return timedCalls(count, raw); }});
    return {bench::median(samples[0]), bench::median(samples[1]), bench::pairedRatio(samples[0], samples[1])};
}

void turn()
{
    QCoreApplication::processEvents();
}

qint64 checksum = 0; // keeps the reads from being optimised away

void readFields(const TTable &table)
{
    for (const TField *field : table.fields())
        checksum += field->value().isNull() ? 0 : 1;
}

// Reads every column of the row the statement stands on, as a program reading a record must.
void readColumns(sqlite3_stmt *statement, int first)
{
    const int columns = sqlite3_column_count(statement);
    for (int c = first; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_FLOAT:
            checksum += sqlite3_column_double(statement, c) != 0 ? 1 : 0;
            break;
        case SQLITE_TEXT:
            checksum += sqlite3_column_bytes16(statement, c) > 0 ? 1 : 0;
            sqlite3_column_text16(statement, c);
            break;
        default:
            break;
        }
    }
}

// One keyset step: binds the key, reads the one row, returns its key (0 when none).
qint64 stepOnce(sqlite3_stmt *statement, qint64 key)
{
    sqlite3_bind_int64(statement, 1, key);
    qint64 found = 0;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        found = sqlite3_column_int64(statement, 0);
        readColumns(statement, 1);
    }
    sqlite3_reset(statement);
    return found;
}

struct Row {
    const char *name;
    double cursor;
    double raw;
    double ratio;
    const char *rawName;
};

std::unique_ptr<TTable> openCursor()
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableAlunos"));
    table->setDatabaseName(databasesetup::programDatabaseName());
    table->setTableName(QStringLiteral("Alunos.DB"));
    table->open();
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(200'000, QByteArray(argv[1]).toInt());
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString path = studentsPath();
    const QByteArray nativePath = QFile::encodeName(path);

    QElapsedTimer timer;
    timer.start();
    if (!bench::fillStudents(path, rowCount))
        return 1;
    std::printf("made %d student rows in %.1f s (%.0f MB), SQLite %s\n", rowCount, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6, sqlite3_libversion());

    const QString select =
        QStringLiteral("SELECT tivelmar_key, %1 FROM Alunos ").arg(quotedColumns().join(u','));
    std::vector<Row> rows;

    // Open: a fresh session each time, so that the file and its connection are opened too. The raw
    // open opens the file, reads the table's columns and the first record.
    {
        const auto [cursor, raw, ratio] = perCall(
            50,
            [] {
                EngineSession::reset();
                openCursor();
            },
            [&] {
                sqlite3 *db = nullptr;
                sqlite3_open_v2(nativePath.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                sqlite3_stmt *info = prepare(db, QStringLiteral("PRAGMA table_info(\"Alunos\")"));
                while (sqlite3_step(info) == SQLITE_ROW)
                    checksum += sqlite3_column_bytes(info, 1);
                sqlite3_finalize(info);
                sqlite3_stmt *first = prepare(db, select + QStringLiteral("ORDER BY tivelmar_key LIMIT 1"));
                if (sqlite3_step(first) == SQLITE_ROW)
                    readColumns(first, 1);
                sqlite3_finalize(first);
                sqlite3_close(db);
            });
        rows.push_back({"Open", cursor, raw, ratio, "open, read columns and first row"});
    }

    EngineSession::reset();
    auto table = openCursor();
    // BENCH_PROFILE=open or walk times only that, over and over, for a profiler.
    const QByteArray profile = qgetenv("BENCH_PROFILE");
    if (profile == "open") {
        std::printf("open: %.2f us\n", perCall(2'000, [] {
                        EngineSession::reset();
                        openCursor();
                    }));
        return 0;
    }
    if (profile == "walk") {
        table->first();
        std::printf("walk: %.2f us\n", perCall(100'000, [&] {
                        table->next();
                        readFields(*table);
                    }));
        return 0;
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(nativePath.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *after =
        prepare(db, select + QStringLiteral("WHERE tivelmar_key > ? ORDER BY tivelmar_key LIMIT 1"));
    sqlite3_stmt *before =
        prepare(db, select + QStringLiteral("WHERE tivelmar_key < ? ORDER BY tivelmar_key DESC LIMIT 1"));
    sqlite3_stmt *byKey = prepare(db, select + QStringLiteral("WHERE tivelmar_key = ?"));
    sqlite3_stmt *firstRow = prepare(db, select + QStringLiteral("ORDER BY tivelmar_key LIMIT 1"));
    sqlite3_stmt *lastRow = prepare(db, select + QStringLiteral("ORDER BY tivelmar_key DESC LIMIT 1"));
    constexpr int steps = 20'000;

    // Next with a turn per step, the cursor against keyset steps from the raw side's own key.
    const auto nextWithTurns = [&](qint64 &key) {
        return perCall(
            steps,
            [&] {
                turn();
                table->next();
                readFields(*table);
            },
            [&] {
                turn();
                key = stepOnce(after, key);
            });
    };
    {
        qint64 key = 0;
        const auto [cursor, raw, ratio] = nextWithTurns(key);
        rows.push_back({"Next, a turn per step", cursor, raw, ratio, "keyset step key > ? LIMIT 1"});
    }
    {
        table->last();
        qint64 key = rowCount + 1;
        const auto [cursor, raw, ratio] = perCall(
            steps,
            [&] {
                turn();
                table->prior();
                readFields(*table);
            },
            [&] {
                turn();
                key = stepOnce(before, key);
            });
        rows.push_back({"Prior, a turn per step", cursor, raw, ratio, "keyset step key < ? DESC LIMIT 1"});
    }
    {
        table->first();
        sqlite3_stmt *walk = prepare(db, select + QStringLiteral("ORDER BY tivelmar_key"));
        const auto [cursor, raw, ratio] = perCall(
            100'000,
            [&] {
                table->next();
                readFields(*table);
            },
            [&] {
                if (sqlite3_step(walk) == SQLITE_ROW)
                    readColumns(walk, 1);
            });
        sqlite3_finalize(walk);
        rows.push_back({"Next, no turns (walk)", cursor, raw, ratio, "streaming walk"});
    }
    {
        // Why the program reaches SQLite through its C API: Qt Sql's driver (a QVariant and a
        // QString for every value) on the same walk, against the C API.
        const QString connection = QStringLiteral("bench Qt Sql");
        {
            QSqlDatabase qtSql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            qtSql.setDatabaseName(path);
            qtSql.open();
            QSqlQuery query(qtSql);
            query.setForwardOnly(true);
            query.exec(select + QStringLiteral("ORDER BY tivelmar_key"));
            const int columns = query.record().count();
            sqlite3_stmt *walk = prepare(db, select + QStringLiteral("ORDER BY tivelmar_key"));
            const auto [qt, raw, ratio] = perCall(
                100'000,
                [&] {
                    if (query.next())
                        for (int c = 1; c < columns; ++c)
                            checksum += query.value(c).isNull() ? 0 : 1;
                },
                [&] {
                    if (sqlite3_step(walk) == SQLITE_ROW)
                        readColumns(walk, 1);
                });
            sqlite3_finalize(walk);
            rows.push_back({"Qt Sql walk (QSqlQuery, forward only)", qt, raw, ratio, "streaming walk"});
        }
        QSqlDatabase::removeDatabase(connection);
    }
    {
        const auto [cursor, raw, ratio] = perCall(
            2'000,
            [&] {
                turn();
                table->first();
                readFields(*table);
            },
            [&] {
                turn();
                stepOnce(firstRow, 0);
            });
        rows.push_back({"First", cursor, raw, ratio, "ORDER BY key LIMIT 1"});
    }
    {
        const auto [cursor, raw, ratio] = perCall(
            2'000,
            [&] {
                turn();
                table->last();
                readFields(*table);
            },
            [&] {
                turn();
                stepOnce(lastRow, 0);
            });
        rows.push_back({"Last", cursor, raw, ratio, "ORDER BY key DESC LIMIT 1"});
    }
    {
        std::vector<qint64> keys;
        QRandomGenerator random(7);
        for (int i = 0; i < 2'000; ++i)
            keys.push_back(random.bounded(rowCount / 2, rowCount) + 1);
        std::size_t at = 0;
        std::size_t rawAt = 0;
        const auto [cursor, raw, ratio] = perCall(
            int(keys.size()),
            [&] {
                turn();
                table->gotoBookmark(QVariant::fromValue<qlonglong>(keys[at++ % keys.size()]));
                readFields(*table);
            },
            [&] {
                turn();
                sqlite3_bind_int64(byKey, 1, keys[rawAt++ % keys.size()]);
                if (sqlite3_step(byKey) == SQLITE_ROW)
                    readColumns(byKey, 1);
                sqlite3_reset(byKey);
            });
        rows.push_back({"Go to a record deep in the table", cursor, raw, ratio, "key = ?"});
        qint64 key = table->bookmark().toLongLong();
        const auto [cursorNext, rawNext, ratioNext] = nextWithTurns(key);
        rows.push_back({"Next from deep in the table, a turn per step", cursorNext, rawNext, ratioNext,
                        "keyset step key > ? LIMIT 1"});
    }
    const double turnAlone = perCall(100'000, turn);
    for (sqlite3_stmt *statement : {after, before, byKey, firstRow, lastRow})
        sqlite3_finalize(statement);
    sqlite3_close(db);

    std::printf("\n| Operation | cursor (us) | raw SQLite C API (us) | raw counterpart | ratio |\n");
    std::printf("|---|---:|---:|---|---:|\n");
    for (const Row &row : rows)
        std::printf("| %s | %.2f | %.2f | %s | %.2f |\n", row.name, row.cursor, row.raw, row.rawName,
                    row.ratio);
    for (const Row &row : rows)
        bench::printMeasuredRatio(QStringLiteral("cursor, SQLite %1 rows: %2 / C API")
                                      .arg(rowCount)
                                      .arg(QString::fromUtf8(row.name)),
                                  row.cursor, row.raw, row.ratio, 0);
    std::printf("\nOne event-loop turn alone (in both columns where named): %.2f us\n", turnAlone);
    std::printf("(medians of %d rounds, the two sides in turn; values read: %lld)\n", rounds, checksum);
    return 0;
}
