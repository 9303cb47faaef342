// Times the record cursor on a PostgreSQL table of a million students, over the server's Unix
// socket, beside the same walk on the SQLite table file and a plain forward QSqlQuery walk on the
// server. Not a test: prints figures and their ratios.
//
//   bench_pg [ROWS]    with TIVELMAR_BENCH_PG (or TIVELMAR_TEST_PG) a libpq connection string of a
//                      user who may create databases; the benchmark makes and drops "tivelmar_bench".

#include "benchtables.h"
#include "data/databasesetup.h"
#include "data/enginesession.h"
#include "data/filecolumn.h"
#include "data/postgres/pgconnection.h"
#include "data/postgres/pgengine.h"
#include "data/postgres/pgschema.h"
#include "data/storage/rowreader.h"
#include "data/tableschemas.h"
#include "data/tfield.h"
#include "data/ttable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tivelmar;

namespace {

int rowCount = 1'000'000;
constexpr int steps = 100'000;
constexpr int rounds = 5;
const QString benchDatabase = QStringLiteral("tivelmar_bench");

const TableSpec &studentSpec()
{
    return *tableschemas::find(QStringLiteral("Alunos.DB"));
}

// The value every engine gets in column c of row: numbers, dates and texts as bench_cursor makes them.
QString valueExpression(const ColumnSpec &column, int c)
{
    switch (column.kind) {
    case FieldKind::Number:
        return QStringLiteral("(g % 100000 + %1)::double precision").arg(c);
    case FieldKind::Date:
        return QStringLiteral("DATE '2020-01-01' + (g % 2000)");
    case FieldKind::Text:
        break;
    }
    return QStringLiteral("'%1 ' || g").arg(column.name.left(column.size - 8));
}

bool fillServer(PgConnection &server)
{
    QStringList names;
    QStringList values;
    for (int c = 0; c < studentSpec().columns.size(); ++c) {
        names.append(quoteIdentifier(studentSpec().columns.at(c).name));
        values.append(valueExpression(studentSpec().columns.at(c), c));
    }
    server.exec(QStringLiteral("INSERT INTO \"Alunos\" (%1) SELECT %2 FROM generate_series(0, %3) AS g")
                    .arg(names.join(u','), values.join(u','))
                    .arg(rowCount - 1));
    server.exec(QStringLiteral("VACUUM ANALYZE \"Alunos\""));
    return true;
}

bool fillFile(const QString &path)
{
    const TableSpec &spec = studentSpec();
    QStringList names;
    for (const ColumnSpec &column : spec.columns)
        names.append(quoteIdentifier(column.name));
    const QString connection = QStringLiteral("bench-fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        query.prepare(QStringLiteral("INSERT INTO Alunos (%1) VALUES (%2)")
                          .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')));
        ok = true;
        for (int row = 0; row < rowCount && ok; ++row) {
            for (int c = 0; c < spec.columns.size(); ++c) {
                const ColumnSpec &column = spec.columns.at(c);
                QVariant value;
                if (column.kind == FieldKind::Number)
                    value = double(row % 100000) + c;
                else if (column.kind == FieldKind::Date)
                    value = QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate);
                else
                    value = QStringLiteral("%1 %2").arg(column.name.left(column.size - 8)).arg(row);
                query.bindValue(c, value);
            }
            ok = query.exec();
        }
        if (!ok)
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(query.lastError().text()));
        query.exec(QStringLiteral("COMMIT"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void useServer(const QString &connection)
{
    if (connection.isEmpty())
        qunsetenv("TIVELMAR_DATABASE");
    else
        qputenv("TIVELMAR_DATABASE", connection.toUtf8());
    EngineSession::reset();
}

std::unique_ptr<TTable> makeCursor()
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableAlunos"));
    table->setDatabaseName(databasesetup::programDatabaseName());
    table->setTableName(QStringLiteral("Alunos.DB"));
    return table;
}

// Opens a cursor in a fresh session, so that the connection is made too.
double timeOpen(const QString &connection)
{
    useServer(connection);
    const auto table = makeCursor();
    QElapsedTimer timer;
    timer.start();
    table->open();
    return timer.nsecsElapsed() / 1e6;
}

enum class Walk { ReadFields, ReadFieldsTurningEventLoop, NextOnly };

double timeCursorWalk(qint64 &checksum, Walk walk)
{
    const auto table = makeCursor();
    table->open();
    const bool eventLoopTurns = walk == Walk::ReadFieldsTurningEventLoop;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i) {
        if (walk != Walk::NextOnly)
            for (const TField *field : table->fields())
                checksum += field->value().isNull() ? 0 : 1;
        table->next();
        if (eventLoopTurns)
            QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1e6;
}

double timePlainWalk(PgConnection &server, qint64 &checksum)
{
    QStringList names{quoteIdentifier(QStringLiteral("tivelmar_key"))};
    for (const ColumnSpec &column : studentSpec().columns)
        names.append(quoteIdentifier(column.name));
    QElapsedTimer timer;
    timer.start();
    PgResult query =
        server.execOnce(QStringLiteral("SELECT %1 FROM \"Alunos\" ORDER BY tivelmar_key LIMIT %2")
                            .arg(names.join(u','))
                            .arg(steps));
    const int columns = int(names.size());
    for (int i = 0; i < steps && query.next(); ++i)
        for (int c = 0; c < columns; ++c)
            checksum += query.value(c).isNull() ? 0 : 1;
    return timer.nsecsElapsed() / 1e6;
}

// The engine alone, as the cursor drives it: pages of 64 rows by key, every column.
double timeReaderWalk(const ServerConnection &server, qint64 &checksum)
{
    const auto engine = PgEngine::connect(server);
    const auto table = engine->openTable(QString(), QStringLiteral("Alunos.DB"));
    QStringList columns;
    for (const ColumnSpec &column : studentSpec().columns)
        columns.append(column.name);
    const auto reader = table->reader({columns, {}, {}});
    QElapsedTimer timer;
    timer.start();
    QList<storage::Row> page = reader->first(1);
    for (int done = 1; done < steps && !page.isEmpty();) {
        page = reader->after(page.last(), 64);
        for (const storage::Row &row : page)
            for (const QVariant &value : row.values)
                checksum += value.isNull() ? 0 : 1;
        done += int(page.size());
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(steps + 1, QByteArray(argv[1]).toInt());
    const std::optional<ServerConnection> given = bench::benchServer("bench_pg");
    if (!given)
        return 2;
    try {
        const ServerConnection admin = *given;
        const ServerConnection benchServer = bench::freshDatabase(admin, benchDatabase);
        PgConnection server(benchServer, QStringLiteral("bench"));
        server.open();
        pgschema::createTables(server);

        QTemporaryDir root;
        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        const QString path = QDir(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder)
                                 .filePath(QStringLiteral("Alunos.DB"));
        QElapsedTimer timer;
        timer.start();
        if (!fillServer(server) || !fillFile(path))
            return 1;
        std::printf("made %d student rows on the server and in the table file in %.1f s\n", rowCount,
                    timer.elapsed() / 1000.0);

        std::vector<double> readerWalks, pgOpens, pgWalks, pgTurnWalks, pgNextOnly, plainWalks, fileOpens,
            fileWalks, fileNextOnly;
        qint64 checksum = 0;
        for (int round = 0; round < rounds; ++round) {
            readerWalks.push_back(timeReaderWalk(benchServer, checksum));
            pgOpens.push_back(timeOpen(benchServer.connectionString()));
            pgWalks.push_back(timeCursorWalk(checksum, Walk::ReadFields));
            pgTurnWalks.push_back(timeCursorWalk(checksum, Walk::ReadFieldsTurningEventLoop));
            pgNextOnly.push_back(timeCursorWalk(checksum, Walk::NextOnly));
            plainWalks.push_back(timePlainWalk(server, checksum));
            if (qEnvironmentVariableIsSet("BENCH_PG_ONLY"))
                continue;
            fileOpens.push_back(timeOpen(QString()));
            fileWalks.push_back(timeCursorWalk(checksum, Walk::ReadFields));
            fileNextOnly.push_back(timeCursorWalk(checksum, Walk::NextOnly));
        }
        const double plain = median(plainWalks);
        std::printf("%d rows, %d x Next reading 32 fields each, median of %d rounds\n", rowCount, steps,
                    rounds);
        std::printf("%-58s %9s %9s\n", "", "ms", "/ plain");
        std::printf("%-58s %9.2f\n", "open cursor, PostgreSQL (connecting included)", median(pgOpens));
        if (!fileWalks.empty()) {
            std::printf("%-58s %9.2f\n", "open cursor, SQLite table file", median(fileOpens));
            std::printf("%-58s %9.1f %9.2f\n", "cursor walk, SQLite table file", median(fileWalks),
                        median(fileWalks) / plain);
            std::printf("%-58s %9.1f %9.2f\n", "cursor Next only (no field read), SQLite table file",
                        median(fileNextOnly), median(fileNextOnly) / plain);
        }
        std::printf("%-58s %9.1f %9.2f\n", "cursor walk, PostgreSQL", median(pgWalks),
                    median(pgWalks) / plain);
        std::printf("%-58s %9.1f %9.2f\n", "cursor walk, PostgreSQL, event-loop turn per step",
                    median(pgTurnWalks), median(pgTurnWalks) / plain);
        std::printf("%-58s %9.1f %9.2f\n", "cursor Next only (no field read), PostgreSQL", median(pgNextOnly),
                    median(pgNextOnly) / plain);
        std::printf("%-58s %9.1f %9.2f\n", "engine's reader alone, pages of 64 by key, PostgreSQL",
                    median(readerWalks), median(readerWalks) / plain);
        std::printf("%-58s %9.1f %9.2f\n", "plain forward QSqlQuery walk, PostgreSQL", plain, 1.0);
        std::printf("(values read: %lld)\n", checksum);
        useServer(QString());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
