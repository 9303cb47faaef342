// Times the reports over a PostgreSQL server through "tivelmar-db report": the student report over
// 50,000, 200,000 and 1,000,000 students and the attendance report for one month over the
// attendance entries, each against psql running the same ordered query (the printed fields, the
// report's order, the month's filter) to /dev/null plus the same report written from table files
// holding the same rows (what the writing of the PDF costs by itself). The three sides take turns,
// round by round; each ratio is the median of the rounds' own ratios (the anchor printed beside it
// is ours divided by that ratio). Not a test.
//
// bench_pgreport [MAX-STUDENTS [ATTENDANCE-ENTRIES]]   (defaults 1000000 and 5000000; 0 entries
// leaves the attendance report out)

#include "benchrun.h"
#include "benchserver.h"
#include "benchtables.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgfolding.h"
#include "engines/postgres/pgtable.h"
#include "reports/projectfile.h"
#include "reports/projectreader.h"
#include "storage/filecolumn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tivelmar;

namespace {

constexpr int rounds = 5;

QString tool()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/db/tivelmar-db"));
}

void must(const bench::ChildRun &run, const char *what)
{
    if (run.exitCode != 0) {
        std::fprintf(stderr, "%s failed (exit %d)\n", what, run.exitCode);
        std::exit(1);
    }
}

// The tool on the server (TIVELMAR_DATABASE), or on the folder (TIVELMAR_ROOT) when server is empty.
bench::ChildRun runTool(const QString &server, const QStringList &arguments)
{
    if (server.isEmpty())
        qunsetenv("TIVELMAR_DATABASE");
    else
        qputenv("TIVELMAR_DATABASE", server.toUtf8());
    bench::ChildRun run = bench::runChild(tool(), arguments);
    qunsetenv("TIVELMAR_DATABASE");
    return run;
}

// Names in no order of their keys, with accents and letter case mixed, as desks type them.
const char studentsFill[] =
    "INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\", \"SexoAluno\", \"FaixaAluno\", "
    "\"DataInicioAluno\", \"Fone1Aluno\", \"CidadeAluno\", \"PesoAluno\", \"E-mailAluno\", "
    "\"NomeResponsavel\") "
    "SELECT i, (ARRAY['Ana','Bruno','Álvaro','Érica','joão','Maria','Otávio','Úrsula','Carla','Davi'])"
    "[1 + (i * 7919) % 10] || ' ' || (ARRAY['Silva','Conceição','Souza','Lima','Araújo','Gonçalves'])"
    "[1 + (i * 104729) % 6] || ' ' || ((i::bigint * 2654435761) % 1000003)::text, "
    "CASE WHEN i % 2 = 1 THEN 'Masculino' ELSE 'Feminino' END, "
    "(ARRAY['Branca','Amarela','Laranja','Verde','Roxa','Marrom','Preta'])[1 + i % 7], "
    "DATE '2020-01-01' + (i % 2000)::int, 11900000000 + i, 'São José dos Campos', 50 + i % 40, "
    "'aluno@example.com', 'Responsável de Teste' FROM generate_series(1, ?) AS i";
const char attendanceFill[] =
    "INSERT INTO \"Presenca\" (\"NomeAluno\", \"NomeInstrutor\", \"DiaSemana\", \"Modalidade\", \"Mes\", "
    "\"Complemento\") "
    "SELECT (ARRAY['Ana','Bruno','Álvaro','Érica','joão','Maria','Otávio','Úrsula','Carla','Davi'])"
    "[1 + (i * 7919) % 10] || ' ' || (ARRAY['Silva','Conceição','Souza','Lima','Araújo','Gonçalves'])"
    "[1 + (i * 104729) % 6] || ' ' || ((i::bigint * 2654435761) % 100003)::text, 'Sensei Tanaka', "
    "(ARRAY['Segunda','Terça','Quarta','Quinta','Sexta','Sábado'])[1 + i % 6], 'Karatê', "
    "(ARRAY['Janeiro','Fevereiro','Março','Abril','Maio','Junho','Julho','Agosto','Setembro',"
    "'Outubro','Novembro','Dezembro'])[1 + (i / 7) % 12], 'turma da noite' FROM generate_series(1, ?) AS i";

// The fields a report prints, as its detail band names them.
QStringList printedFields(const ReportDefinition &report)
{
    QStringList fields;
    for (const ReportBand &band : report.bands)
        for (const ReportElement &element : band.elements)
            if (element.kind == ReportElement::Kind::Field &&
                !fields.contains(element.field, Qt::CaseInsensitive))
                fields.append(element.field);
    return fields;
}

// The report's query as a person would write it for psql: its fields, the month's filter, its order.
QString plainQuery(const ReportDefinition &report, const QString &table, const QString &collation,
                   const QString &where)
{
    QStringList columns;
    for (const QString &field : printedFields(report))
        columns.append(quoteIdentifier(field));
    QStringList order;
    for (const OrderKey &key : report.order) {
        const QString quoted = quoteIdentifier(key.field);
        order.append((key.collation == storage::Collation::Month
                          ? pgfolding::month(quoted, collation)
                          : pgfolding::orderFolded(quoted, collation)) +
                     QStringLiteral(" NULLS FIRST"));
    }
    order.append(quoteIdentifier(PgTable::keyColumn()));
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(columns.join(u','), quoteIdentifier(table), where, order.join(u','));
}

struct Timing {
    double ours = 0;
    double psql = 0;
    double folder = 0;
    double ratio = 0;
};

// The three sides in turn; ours against psql's query plus the folder's report, round by round.
Timing measure(const QString &server, const QString &report, const QString &query, const QString &pdf)
{
    double peak = 0;
    const auto ours = [&] {
        return bench::timedMs(runTool(server, {QStringLiteral("report"), report, pdf}), peak);
    };
    const auto psql = [&] {
        return bench::timedMs(
            bench::runChild(QStringLiteral("psql"),
                            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-o"),
                             QStringLiteral("/dev/null"), QStringLiteral("-c"), query, server}),
            peak);
    };
    const auto folder = [&] {
        return bench::timedMs(runTool({}, {QStringLiteral("report"), report, pdf}), peak);
    };
    const auto samples = bench::alternate(rounds, {ours, psql, folder});
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r)
        ratios.push_back(samples[0][size_t(r)] / (samples[1][size_t(r)] + samples[2][size_t(r)]));
    return {bench::median(samples[0]), bench::median(samples[1]), bench::median(samples[2]),
            bench::median(ratios)};
}

QString serverCollation(const QString &server)
{
    PgConnection session(ServerConnection::parse(server), QStringLiteral("bench"));
    session.open();
    PgResult found = session.execOnce(
        QStringLiteral("SELECT (EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'))::int"));
    return pgfolding::collation(found.next() && found.value(0).toInt() == 1);
}

// Fills the table on the server, with the search indexes made afterwards by init (as an older
// database is brought up to date), then the same rows into the folder's table files.
void fill(const ServerConnection &admin, const QString &name, const char *insert, qint64 rows)
{
    const ServerConnection made = bench::freshDatabase(admin, name);
    const QString server = made.connectionString();
    must(runTool(server, {QStringLiteral("init")}), "init");
    {
        PgConnection session(made, QStringLiteral("bench"));
        session.open();
        session.allowBulkWork();
        PgResult indexes = session.execOnce(
            QStringLiteral("SELECT string_agg(quote_ident(c.relname), ',') FROM pg_class c JOIN pg_index i "
                           "ON i.indexrelid = c.oid WHERE c.relname LIKE 'tivelmar\\_%' "
                           "AND NOT i.indisprimary AND NOT i.indisunique"));
        if (indexes.next() && !indexes.value(0).toString().isEmpty())
            session.execOnce(QStringLiteral("DROP INDEX ") + indexes.value(0).toString());
        session.execOnce(QString::fromUtf8(insert), {rows});
    }
    must(runTool(server, {QStringLiteral("init")}), "init over the filled tables");
    {
        PgConnection session(made, QStringLiteral("bench"));
        session.open();
        session.allowBulkWork();
        session.execOnce(QStringLiteral("VACUUM ANALYZE"));
    }
    must(runTool({}, {QStringLiteral("copy"), QStringLiteral("--from"), server, QStringLiteral("--replace")}),
         "copy to the folder");
}

// The project with a filter on the attendance report: one month.
void filterOneMonth(const QString &projectPath)
{
    QFile file(projectPath);
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    file.close();
    text.replace("\"connection\": \"RvTableConnectionPresenca\",",
                 "\"connection\": \"RvTableConnectionPresenca\", \"filter\": \"Mes = 'Março'\",");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 maxStudents = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1'000'000;
    const qint64 entries = argc > 2 ? QByteArray(argv[2]).toLongLong() : 5'000'000;
    const std::optional<ServerConnection> admin = bench::benchServer("bench_pgreport");
    if (!admin)
        return 1;
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString pdf = root.filePath(QStringLiteral("report.pdf"));
    must(runTool({}, {QStringLiteral("init")}), "init of the folder");
    const QString projectPath = projectfile::resolve(projectfile::programProjectFile()).value_or(QString());
    filterOneMonth(projectPath);
    const ReportProject project = projectreader::read(projectPath);
    const ReportDefinition &students = project.reports.at(project.find(QStringLiteral("reportalunos")));
    const ReportDefinition &attendance = project.reports.at(project.find(QStringLiteral("reportPresenca")));
    const QString name = QStringLiteral("tivelmar_bench_pgreport");

    std::printf("reports over a server through tivelmar-db report against psql's same query to /dev/null\n"
                "plus the same report from table files; medians of %d rounds, the sides in turn, seconds\n",
                rounds);
    std::printf("%-36s %9s %9s %9s %9s\n", "report", "server", "psql", "folder", "ratio");
    std::vector<std::pair<qint64, double>> studentTimes;
    for (const qint64 rows : {qint64(50'000), qint64(200'000), qint64(1'000'000)}) {
        if (rows > maxStudents)
            break;
        fill(*admin, name, studentsFill, rows);
        ServerConnection made = *admin;
        made.database = name;
        const QString server = made.connectionString();
        const QString query = plainQuery(students, QStringLiteral("Alunos"), serverCollation(server), {});
        const Timing t = measure(server, QStringLiteral("reportalunos"), query, pdf);
        studentTimes.push_back({rows, t.ours});
        const QString what = QStringLiteral("students, %1").arg(rows);
        std::printf("%-36s %9.2f %9.2f %9.2f %9.2f\n", qPrintable(what), t.ours / 1000, t.psql / 1000,
                    t.folder / 1000, t.ratio);
        bench::printRatio(
            QStringLiteral("student report on a server, %1 students: / (psql + folder report)").arg(rows),
            t.ours, t.ours / t.ratio, 3);
    }
    for (size_t i = 0; i + 1 < studentTimes.size(); ++i)
        if (studentTimes[i].first == 50'000 && studentTimes[i + 1].first == 200'000)
            bench::printRatio(
                QStringLiteral("student report on a server, 200000 / 50000 students (4x the rows)"),
                studentTimes[i + 1].second, studentTimes[i].second, 4.5);
    if (entries > 0) {
        fill(*admin, name, attendanceFill, entries);
        ServerConnection made = *admin;
        made.database = name;
        const QString server = made.connectionString();
        const QString query = plainQuery(attendance, QStringLiteral("Presenca"), serverCollation(server),
                                         QStringLiteral(" WHERE \"Mes\" = 'Março'"));
        const Timing t = measure(server, QStringLiteral("reportPresenca"), query, pdf);
        const QString what = QStringLiteral("attendance, one month of %1").arg(entries);
        std::printf("%-36s %9.2f %9.2f %9.2f %9.2f\n", qPrintable(what), t.ours / 1000, t.psql / 1000,
                    t.folder / 1000, t.ratio);
        bench::printRatio(QStringLiteral("attendance report on a server, one month of %1 entries: / (psql + "
                                         "folder report)")
                              .arg(entries),
                          t.ours, t.ours / t.ratio, 3);
    }
    PgConnection session(*admin, QStringLiteral("bench"));
    session.open();
    session.execOnce(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return 0;
}
