// Times the record cursor on a PostgreSQL table of a million students, over the server's Unix
// socket, beside libpq itself doing the same reads with prepared statements (the anchor), each
// value taken into the program as a double or a QString. The two sides alternate round by round;
// medians and their ratios are printed. Not a test.
//
//   bench_pg [ROWS]    with TIVELMAR_BENCH_PG (or TIVELMAR_TEST_PG) a libpq connection string of a
//                      user who may create databases; the benchmark makes and drops "tivelmar_bench".

#include "benchrun.h"
#include "benchserver.h"
#include "benchtables.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgschema.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <vector>

using namespace tivelmar;

namespace {

// The default; a command-line argument replaces it in main, before the table is filled.
int rowCount = 1'000'000;
// Records walked in one round of the Next measure. main keeps rowCount above this, so the walk
// never runs off the end of the table.
constexpr int steps = 20'000;
constexpr int jumps = 2'000;
constexpr int rounds = 7;
const QString benchDatabase = QStringLiteral("tivelmar_bench");

// The name has to be one the table schemas hold, because the result of find is dereferenced at
// once.
const TableSpec &studentSpec()
{
    return *tableschemas::find(QStringLiteral("Alunos.DB"));
}

// The value every engine gets in column c of row: numbers, dates and texts.
QString valueExpression(const ColumnSpec &column, int c)
{
    // g is the row number from generate_series, counted from 0. Row 123456 gets 23459 in a number
    // column with c = 3; dates repeat every 2000 rows, from 2020-01-01 to 2025-06-22. The space
    // after each modulo sign matters: without it, QString::arg would take the sign and the digits
    // for a place marker.
    switch (column.kind) {
    case FieldKind::Number:
        return QStringLiteral("(g % 100000 + %1)::double precision").arg(c);
    case FieldKind::Date:
        return QStringLiteral("DATE '2020-01-01' + (g % 2000)");
    case FieldKind::Text:
        break;
    }
    // Cutting the name to size - 8 leaves room for the space and a row number of up to seven
    // digits. In a column of 30 the name keeps at most 22 characters, and 22 + 1 + 7 = 30.
    return QStringLiteral("'%1 ' || g").arg(column.name.left(column.size - 8));
}

// Fills the table inside the server with one INSERT ... SELECT, so no row travels over the
// connection. The tables must exist already.
void fillServer(PgConnection &server)
{
    QStringList names;
    QStringList values;
    // Both lists grow in the same order, which is what pairs each column with its value.
    // tivelmar_key is left out, so the table itself has to supply it.
    for (int c = 0; c < studentSpec().columns.size(); ++c) {
        names.append(quoteIdentifier(studentSpec().columns.at(c).name));
        values.append(valueExpression(studentSpec().columns.at(c), c));
    }
    server.allowBulkWork();
    // generate_series includes both ends, so 0 to rowCount - 1 makes exactly rowCount rows.
    server.execOnce(QStringLiteral("INSERT INTO \"Alunos\" (%1) SELECT %2 FROM generate_series(0, %3) AS g")
                        .arg(names.join(u','), values.join(u','))
                        .arg(rowCount - 1));
    // Gives the planner statistics on the new rows and does the clean-up after a bulk load now, so
    // that the timed reads don't pay for it. PostgreSQL refuses VACUUM inside a transaction block,
    // so this must stay a statement of its own.
    server.execOnce(QStringLiteral("VACUUM ANALYZE \"Alunos\""));
}

// Returns the table still closed, so that the open measure can time open() by itself.
std::unique_ptr<TTable> makeCursor()
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableAlunos"));
    table->setDatabaseName(databasesetup::programDatabaseName());
    table->setTableName(QStringLiteral("Alunos.DB"));
    return table;
}

// Milliseconds with their fraction, from the nanosecond clock. Whatever a measure does before
// calling this stays out of its figure.
double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// libpq as a careful program would use it: one connection, prepared statements, keyset pages.
class Anchor {
public:
    explicit Anchor(const QByteArray &conninfo)
        : m_conninfo(conninfo)
    {}
    ~Anchor() { disconnect(); }

    // Starts from nothing on every call: prepared statements belong to a connection, so a new
    // connection needs all four again. run() must not be called before this.
    void connect()
    {
        disconnect();
        m_conn = PQconnectdb(m_conninfo.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        // The key comes first because run() takes column 0 as the key and the rest as values.
        QStringList names{QStringLiteral("tivelmar_key")};
        for (const ColumnSpec &column : studentSpec().columns)
            names.append(quoteIdentifier(column.name));
        const QString select = QStringLiteral("SELECT %1 FROM \"Alunos\" ").arg(names.join(u','));
        prepare("first", select + QStringLiteral("ORDER BY tivelmar_key LIMIT $1"));
        prepare("last", select + QStringLiteral("ORDER BY tivelmar_key DESC LIMIT $1"));
        prepare("after", select + QStringLiteral("WHERE tivelmar_key > $1 ORDER BY tivelmar_key LIMIT $2"));
        prepare("key", select + QStringLiteral("WHERE tivelmar_key = $1"));
    }
    void disconnect()
    {
        if (m_conn)
            PQfinish(m_conn);
        // Cleared so that a second call, or the destructor after an explicit disconnect, doesn't
        // finish the same connection twice.
        m_conn = nullptr;
    }
    // Runs a prepared statement and reads every value of its rows; answers the last row's key.
    qint64 run(const char *name, std::initializer_list<qint64> values, qint64 &checksum)
    {
        // texts owns the bytes that pointers refers to, so it has to outlive the call below.
        std::vector<QByteArray> texts;
        std::vector<const char *> pointers;
        for (const qint64 value : values)
            texts.push_back(QByteArray::number(value));
        for (const QByteArray &text : texts)
            pointers.push_back(text.constData());
        // Without lengths and formats libpq takes the parameters as zero-terminated text, and the
        // final 0 asks for text results. Turning text into numbers is therefore part of the
        // anchor's time.
        PGresult *result =
            PQexecPrepared(m_conn, name, int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
        // Stays -1 when the result has no rows.
        qint64 last = -1;
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        // Each value as the program would hold it: a number as a double, a text as a QString.
        std::vector<bool> numeric;
        // The type belongs to the column, so it is looked up once here and not for each value.
        for (int c = 0; c < columns; ++c)
            numeric.push_back(PQftype(result, c) == 701);
        for (int r = 0; r < rows; ++r) {
            for (int c = 1; c < columns; ++c) {
                // PQgetvalue gives an empty string for a null, so only this test tells the two
                // apart.
                if (PQgetisnull(result, r, c))
                    continue;
                const char *text = PQgetvalue(result, r, c);
                // The sum makes each converted value count for something, so the conversion can't
                // be dropped as unused work. It grows by one for a number other than zero or a
                // text that isn't empty.
                if (numeric[c])
                    checksum += std::strtod(text, nullptr) != 0;
                else
                    checksum += !QString::fromUtf8(text, PQgetlength(result, r, c)).isEmpty();
            }
            // Overwritten row by row, so the last row's key remains; the walk passes it on as the
            // start of its next page.
            last = std::strtoll(PQgetvalue(result, r, 0), nullptr, 10);
        }
        PQclear(result);
        return last;
    }

private:
    void prepare(const char *name, const QString &sql)
    {
        // No parameter types are given, so the server infers them from where $1 and $2 stand.
        PGresult *result = PQprepare(m_conn, name, sql.toUtf8().constData(), 0, nullptr);
        // The status is read before the result is freed. The message comes from the connection, so
        // it can still be read after PQclear.
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    QByteArray m_conninfo;
    PGconn *m_conn = nullptr;
};

// One operation done by both sides. Each function returns its own milliseconds, so it can prepare
// its starting point untimed. Entry i of both vectors comes from the same round, and the paired
// ratio relies on that.
struct Measure {
    const char *name;
    double goal; // the highest ratio aimed at
    std::function<double()> program;
    std::function<double()> anchor;
    std::vector<double> programTimes;
    std::vector<double> anchorTimes;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that isn't a number becomes 0 and so ends at the minimum, 20,001 rows: 20,000 calls of
    // next() from the first row land on the last one.
    if (argc > 1)
        rowCount = std::max(steps + 1, QByteArray(argv[1]).toInt());
    const std::optional<ServerConnection> given = bench::benchServer("bench_pg");
    if (!given)
        return 2;
    try {
        const ServerConnection admin = *given;
        const ServerConnection benchServer = bench::freshDatabase(admin, benchDatabase);
        {
            // A connection of its own for building the table, gone at the end of the block before
            // any timing starts.
            PgConnection server(benchServer, QStringLiteral("bench"));
            server.open();
            pgschema::createTables(server);
            QElapsedTimer timer;
            timer.start();
            fillServer(server);
            std::printf("made %d student rows on the server in %.1f s\n", rowCount, timer.elapsed() / 1000.0);
        }
        QTemporaryDir root;
        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        qputenv("TIVELMAR_DATABASE", benchServer.connectionString().toUtf8());
        Anchor anchor(benchServer.connectionString().toUtf8());
        qint64 checksum = 0;
        // Shared by all measures: the first one makes and opens it, and the others use it as it
        // was left.
        std::unique_ptr<TTable> cursor;
        const auto readFields = [&] {
            for (const TField *field : cursor->fields())
                checksum += field->value().isNull() ? 0 : 1;
        };
        // Each measure starts from the same place on both sides.
        std::vector<Measure> measures{
            {"open (connect, read the layout, first record)",
             2,
             [&] {
                 // The old cursor goes before the session is reset, and both steps are untimed.
                 // After them, open() starts from a new session.
                 cursor.reset();
                 EngineSession::reset();
                 cursor = makeCursor();
                 return timed([&] {
                     cursor->open();
                     readFields();
                 });
             },
             [&] {
                 return timed([&] {
                     anchor.connect();
                     anchor.run("first", {1}, checksum);
                 });
             },
             {},
             {}},
            {"Next, every field read",
             1.3,
             [&] {
                 // Untimed, so that every round's walk starts at the first record.
                 cursor->first();
                 return timed([&] {
                     for (int i = 0; i < steps; ++i) {
                         readFields();
                         cursor->next();
                     }
                 });
             },
             [&] {
                 return timed([&] {
                     // Pages growing as a walk's read-ahead does, to at most 1024 rows.
                     qint64 key = anchor.run("first", {1}, checksum);
                     int page = 1;
                     // The first row is already read, so done starts at 1. Pages of 2, 4 and so on
                     // up to 1024 bring it to 2047; 17 more full pages make 19,455, and want cuts
                     // the last page to 545, giving exactly 20,000 rows.
                     for (int done = 1; done < steps;) {
                         page = std::min(1024, page * 2);
                         const int want = std::min(page, steps - done);
                         key = anchor.run("after", {key, want}, checksum);
                         done += want;
                     }
                 });
             },
             {},
             {}},
            {"Last then First",
             1.3,
             [&] {
                 return timed([&] {
                     for (int i = 0; i < jumps; ++i) {
                         cursor->last();
                         readFields();
                         cursor->first();
                         readFields();
                     }
                 });
             },
             [&] {
                 return timed([&] {
                     for (int i = 0; i < jumps; ++i) {
                         anchor.run("last", {1}, checksum);
                         anchor.run("first", {1}, checksum);
                     }
                 });
             },
             {},
             {}},
            {"record by key (refresh)",
             1.3,
             [&] {
                 return timed([&] {
                     for (int i = 0; i < jumps; ++i) {
                         cursor->refresh();
                         readFields();
                     }
                 });
             },
             [&] {
                 return timed([&] {
                     // Asks for keys 1 to 1000 in turn, each twice in 2,000 jumps.
                     for (int i = 0; i < jumps; ++i)
                         anchor.run("key", {1 + i % 1000}, checksum);
                 });
             },
             {},
             {}},
        };
        // BENCH_PG_ONLY=text: only the measures whose name holds it (after the open), for a profiler.
        const QByteArray only = qgetenv("BENCH_PG_ONLY");
        // Rounds are the outer loop, so a slow spell on the machine touches all measures a little
        // instead of spoiling one.
        for (int round = 0; round < rounds; ++round) {
            for (Measure &measure : measures) {
                // The first measure runs whatever the filter says, because it opens the cursor and
                // connects the anchor for the others. The match is case-sensitive: "Next" leaves
                // the open and the walk.
                if (!only.isEmpty() && &measure != &measures.front() &&
                    !QByteArray(measure.name).contains(only))
                    continue;
                // Alternate which side goes first, round by round.
                if (round % 2 == 0) {
                    measure.programTimes.push_back(measure.program());
                    measure.anchorTimes.push_back(measure.anchor());
                } else {
                    measure.anchorTimes.push_back(measure.anchor());
                    measure.programTimes.push_back(measure.program());
                }
            }
        }
        std::printf("%d rows; %d steps, %d jumps; medians of %d alternated rounds\n", rowCount, steps, jumps,
                    rounds);
        std::printf("%-48s %10s %12s %7s\n", "", "cursor ms", "libpq ms", "ratio");
        for (const Measure &measure : measures) {
            // A measure that was filtered out has no times to take a median of.
            if (measure.programTimes.empty())
                continue;
            const double program = bench::median(measure.programTimes);
            const double raw = bench::median(measure.anchorTimes);
            std::printf("%-48s %10.2f %12.2f %7.2f\n", measure.name, program, raw,
                        bench::pairedRatio(measure.programTimes, measure.anchorTimes));
        }
        for (const Measure &measure : measures)
            if (!measure.programTimes.empty())
                bench::printRatio(QStringLiteral("PostgreSQL cursor, %1 rows: %2 / libpq prepared statements")
                                      .arg(rowCount)
                                      .arg(QString::fromLatin1(measure.name)),
                                  measure.programTimes, measure.anchorTimes, measure.goal);
        std::printf("(values read: %lld)\n", checksum);
        // Both sides let go of the benchmark database before it is dropped, since PostgreSQL won't
        // drop one that is in use; FORCE ends any session still there. The drop goes through the
        // admin connection because a session can't drop its own database.
        cursor.reset();
        anchor.disconnect();
        EngineSession::reset();
        PgConnection session(admin, QStringLiteral("bench"));
        session.open();
        session.execOnce(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(benchDatabase));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
