// Times the windows' find (TTable::findNext, as the find box calls it) and a lookup box's search
// keystroke (ListReader::findPrefix) over 1,000,000 students on a PostgreSQL server, against libpq
// running the plain queries that answer them: for the find, the query on the folded name that the
// server's trigram index answers, from the current record's key on, then from the start when
// nothing follows; for the keystroke, the first name in table order that begins with the typed
// text, letter case aside (lower() LIKE). The sides take turns, round by round; each ratio is the
// median of the rounds' own ratios. Not a test.
//
// bench_pgfind [ROWS]

#include "benchrun.h"
#include "benchserver.h"
#include "benchtables.h"
#include "data/listreader.h"
#include "data/ttable.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgschema.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"
#include "storage/textfold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <vector>

using namespace tivelmar;

namespace {

qint64 rowCount = 1'000'000;
constexpr int rounds = 7;
const QString benchDatabase = QStringLiteral("tivelmar_bench_find");

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Common names in no order of their keys; one accented name three quarters of the way in, and no
// name that begins with Z.
void fill(PgConnection &server)
{
    server.allowBulkWork();
    server.execOnce(
        QStringLiteral(
            "INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\", \"CidadeAluno\") "
            "SELECT i, "
            "(ARRAY['Ana','Bruno','Álvaro','Érica','joão','Maria','Otávio','Úrsula','Carla','Davi'])"
            "[1 + (i * 7919) % 10] || ' ' || (ARRAY['Silva','Conceição','Souza','Lima','Araújo','Gonçalves'])"
            "[1 + (i * 104729) % 6] || ' ' || ((i::bigint * 2654435761) % 1000003)::text, 'Campinas' "
            "FROM generate_series(1, ?) AS i"),
        {rowCount});
    server.execOnce(QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Conceição Ávila Brandão' "
                                   "WHERE tivelmar_key = ?"),
                    {rowCount * 3 / 4});
    pgfolding::makeIndexes(server);
    server.execOnce(QStringLiteral("VACUUM ANALYZE \"Alunos\""));
}

// libpq, every value of the found row taken as text; the searches are planned for their values
// (a prepared statement's plan made for any text reads the whole table for a text nobody has).
class Plain {
public:
    explicit Plain(const QByteArray &conninfo, const QString &collation)
    {
        m_conn = PQconnectdb(conninfo.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        QStringList names{QStringLiteral("tivelmar_key")};
        for (const ColumnSpec &column : tableschemas::find(QStringLiteral("Alunos.DB"))->columns)
            names.append(quoteIdentifier(column.name));
        const QString select =
            QStringLiteral("SELECT %1 FROM \"Alunos\" WHERE %2 LIKE $1 ")
                .arg(names.join(u','), pgfolding::folded(QStringLiteral("\"NomeAluno\""), collation));
        // The query the trigram index answers: its order kept off the key's index ("+ 0"), which
        // the server would otherwise walk up to the first match.
        m_after =
            (select + QStringLiteral("AND tivelmar_key > $2 ORDER BY tivelmar_key + 0 LIMIT 1")).toUtf8();
        m_start = (select + QStringLiteral("ORDER BY tivelmar_key + 0 LIMIT 1")).toUtf8();
        m_prefix = QByteArray("SELECT tivelmar_key, \"NomeAluno\" FROM \"Alunos\" WHERE "
                              "lower(\"NomeAluno\") LIKE lower($1) || '%' ORDER BY tivelmar_key LIMIT 1");
    }
    ~Plain() { PQfinish(m_conn); }

    qint64 find(const QString &typed, qint64 fromKey)
    {
        const QByteArray pattern = (u'%' + textfold::folded(typed) + u'%').toUtf8();
        const QByteArray key = QByteArray::number(fromKey);
        const char *values[] = {pattern.constData(), key.constData()};
        const qint64 found = run(m_after, 2, values);
        return found ? found : run(m_start, 1, values);
    }
    qint64 prefix(const QString &typed)
    {
        const QByteArray text = typed.toUtf8();
        const char *values[] = {text.constData()};
        return run(m_prefix, 1, values);
    }

private:
    qint64 run(const QByteArray &sql, int count, const char *const *values)
    {
        PGresult *result = PQexecParams(m_conn, sql.constData(), count, nullptr, values, nullptr, nullptr, 0);
        qint64 key = 0;
        if (PQntuples(result) > 0) {
            key = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
            for (int c = 1; c < PQnfields(result); ++c)
                m_checksum += QString::fromUtf8(PQgetvalue(result, 0, c)).size();
        }
        PQclear(result);
        return key;
    }
    PGconn *m_conn = nullptr;
    QByteArray m_after;
    QByteArray m_start;
    QByteArray m_prefix;
    qint64 m_checksum = 0;
};

// Both sides in turn; prints the medians, the median of the rounds' ratios and the absolute goal.
void report(const QString &what, const std::function<double()> &ours, const std::function<double()> &plain,
            double ratioGoal, double msGoal)
{
    const auto samples = bench::alternate(rounds, {ours, plain});
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r)
        ratios.push_back(samples[0][size_t(r)] / samples[1][size_t(r)]);
    const double mine = bench::median(samples[0]);
    const double ratio = bench::median(ratios);
    std::printf("%-44s %10.2f %10.2f %7.2f\n", qPrintable(what), mine, bench::median(samples[1]), ratio);
    bench::printRatio(QStringLiteral("%1, %2 students on a server: / libpq").arg(what).arg(rowCount), mine,
                      mine / ratio, ratioGoal);
    bench::printRatio(
        QStringLiteral("%1, %2 students on a server: ms / %3 ms").arg(what).arg(rowCount).arg(msGoal), mine,
        msGoal, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max<qint64>(1000, QByteArray(argv[1]).toLongLong());
    const std::optional<ServerConnection> admin = bench::benchServer("bench_pgfind");
    if (!admin)
        return 2;
    try {
        const ServerConnection server = bench::freshDatabase(*admin, benchDatabase);
        QString collation;
        {
            PgConnection session(server, QStringLiteral("bench"));
            session.open();
            pgschema::createTables(session);
            fill(session);
            PgResult icu = session.execOnce(QStringLiteral(
                "SELECT (EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'))::int"));
            collation = pgfolding::collation(icu.next() && icu.value(0).toInt() == 1);
        }
        QTemporaryDir root;
        qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
        qputenv("TIVELMAR_DATABASE", server.connectionString().toUtf8());
        Plain plain(server.connectionString().toUtf8(), collation);
        TTable table;
        table.setObjectName(QStringLiteral("TableAlunos"));
        table.setDatabaseName(databasesetup::programDatabaseName());
        table.setTableName(QStringLiteral("Alunos.DB"));
        table.open();
        ListReader lookup(table, QStringLiteral("NomeAluno"));

        std::printf("%lld students on PostgreSQL; median of %d rounds, the sides in turn, milliseconds\n",
                    qlonglong(rowCount), rounds);
        std::printf("%-44s %10s %10s %7s\n", "operation", "program", "libpq", "ratio");
        for (const auto &[what, typed] : {std::pair{"find, found 3/4 in (accents, case)", "conceicao avila"},
                                          std::pair{"find, not found", "xavier"}}) {
            qint64 ours = 0, theirs = 0;
            report(
                QString::fromLatin1(what),
                [&] {
                    table.first();
                    return timed([&] {
                        ours =
                            table.findNext(
                                {QStringLiteral("NomeAluno"), QString::fromLatin1(typed), {}, std::nullopt})
                                ? table.bookmark().toLongLong()
                                : 0;
                    });
                },
                [&] {
                    table.first();
                    const qint64 from = table.bookmark().toLongLong();
                    return timed([&] { theirs = plain.find(QString::fromLatin1(typed), from); });
                },
                2, 500);
            if (ours != theirs)
                std::fprintf(stderr, "the two sides found different rows (%lld, %lld)\n", qlonglong(ours),
                             qlonglong(theirs));
        }
        for (const char *typed : {"m", "mar", "maria s", "z", "zx"}) {
            report(
                QStringLiteral("lookup keystroke \"%1\"").arg(QLatin1StringView(typed)),
                [&] { return timed([&] { lookup.findPrefix(QString::fromLatin1(typed)); }); },
                [&] { return timed([&] { plain.prefix(QString::fromLatin1(typed)); }); }, 0, 50);
        }
        table.close();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_pgfind: %s\n", error.what());
        return 1;
    }
    PgConnection session(*admin, QStringLiteral("bench"));
    session.open();
    session.execOnce(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(benchDatabase));
    return 0;
}
