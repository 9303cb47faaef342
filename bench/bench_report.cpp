// Times the student report to PDF through "tivelmar-db report" over 10,000 and 100,000 students:
// the whole process's wall time and peak memory, against a raw SQLite walk over the same columns.
// Not a test: prints figures and their ratios.
//
// bench_report [OTHER-TOOL...] also times other builds of tivelmar-db (an older one kept aside)
// on the same tables in the same run, their rounds taken in turn, so the figures compare side by
// side.

#include "benchtables.h"
#include "data/databasesetup.h"
#include "data/tableschemas.h"
#include "reports/projectfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

extern char **environ;

using namespace tivelmar;

namespace {

constexpr int rounds = 5;

bool fill(const QString &path, int rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "DELETE FROM Alunos; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Alunos (CodigoAluno, NomeAluno, SexoAluno, FaixaAluno, DataInicioAluno, "
                       "Fone1Aluno, CidadeAluno, PesoAluno, \"E-mailAluno\", NomeResponsavel) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    static const char *belts[] = {"Branca", "Amarela", "Laranja", "Verde", "Roxa", "Marrom", "Preta"};
    for (int row = 1; row <= rows; ++row) {
        const QByteArray name = QStringLiteral("Aluno de Teste Número %1 da Silva").arg(row).toUtf8();
        const QByteArray date = QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_double(insert, 1, row);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row % 2 ? "Masculino" : "Feminino", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, belts[row % 7], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 6, 11900000000.0 + row);
        sqlite3_bind_text(insert, 7, "São José dos Campos", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 8, 50 + row % 40);
        sqlite3_bind_text(insert, 9, "aluno@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, "Responsável de Teste", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// The raw thing: one prepared walk over every column the report prints, reading each value as text.
double rawWalkSeconds(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT CodigoAluno, NomeAluno, SexoAluno, FaixaAluno, DataInicioAluno, Fone1Aluno, "
                       "CidadeAluno FROM Alunos ORDER BY rowid",
                       -1, &select, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int c = 0; c < 7; ++c)
            bytes += size_t(sqlite3_column_bytes(select, c)) + (sqlite3_column_text(select, c) ? 1 : 0);
    sqlite3_finalize(select);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return bytes ? seconds : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList tools{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/db/tivelmar-db"))};
    for (const QString &other : QCoreApplication::arguments().mid(1))
        tools.append(QFileInfo(other).absoluteFilePath());
    for (const QString &tool : tools)
        if (!QFileInfo(tool).isExecutable()) {
            std::fprintf(stderr, "tivelmar-db not found at %s\n", qPrintable(tool));
            return 1;
        }
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "pt_BR.UTF-8");
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    projectfile::writeDefaultProject(projectfile::programProjectFile());
    const QString students = QDir(folder).filePath(QStringLiteral("Alunos.DB"));
    const QString pdf = root.filePath(QStringLiteral("alunos.pdf"));

    std::printf(
        "student report to PDF through tivelmar-db report (best of %d runs; peak = max RSS of the process)\n",
        rounds);
    for (qsizetype t = 0; t < tools.size(); ++t)
        std::printf("  tool %lld: %s\n", static_cast<long long>(t), qPrintable(tools.at(t)));
    std::printf("%4s %8s %8s %10s %10s %12s %12s %10s\n", "tool", "rows", "wall s", "peak MB", "PDF MB",
                "raw walk ms", "wall/raw", "us/row");
    std::vector<double> baseSeconds(size_t(tools.size()), 0);
    for (const int rows : {0, 10'000, 100'000}) {
        if (!fill(students, rows)) {
            std::fprintf(stderr, "cannot fill %s\n", qPrintable(students));
            return 1;
        }
        std::vector<bench::ChildRun> best(size_t(tools.size()));
        std::vector<double> pdfMegabytes(size_t(tools.size()), 0);
        for (int round = 0; round < rounds; ++round)
            for (qsizetype t = 0; t < tools.size(); ++t) {
                const bench::ChildRun run = bench::runChild(
                    tools.at(t), {QStringLiteral("report"), QStringLiteral("reportalunos"), pdf});
                if (run.exitCode != 0) {
                    std::fprintf(stderr, "%s report failed (%d)\n", qPrintable(tools.at(t)), run.exitCode);
                    return 1;
                }
                bench::ChildRun &kept = best[size_t(t)];
                if (kept.seconds < 0 || run.seconds < kept.seconds)
                    kept.seconds = run.seconds;
                kept.peakKilobytes = std::max(kept.peakKilobytes, run.peakKilobytes);
                pdfMegabytes[size_t(t)] = QFileInfo(pdf).size() / 1048576.0;
            }
        double raw = 1e9;
        for (int round = 0; round < rounds; ++round)
            raw = std::min(raw, rawWalkSeconds(students));
        for (qsizetype t = 0; t < tools.size(); ++t) {
            const bench::ChildRun &run = best[size_t(t)];
            if (rows == 0)
                baseSeconds[size_t(t)] = run.seconds;
            std::printf("%4lld %8d %8.3f %10.1f %10.2f %12s %12s %10s\n", static_cast<long long>(t), rows,
                        run.seconds, run.peakKilobytes / 1024.0, pdfMegabytes[size_t(t)],
                        rows ? qPrintable(QString::number(raw * 1000, 'f', 2)) : "-",
                        rows ? qPrintable(QString::number(run.seconds / raw, 'f', 0)) : "-",
                        rows ? qPrintable(QString::number((run.seconds - baseSeconds[size_t(t)]) / rows * 1e6,
                                                          'f', 1))
                             : "-");
        }
    }
    return 0;
}
