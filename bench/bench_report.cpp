// Times the student report to PDF through "tivelmar-db report" over 10,000 and 100,000 students:
// the whole process's wall time and peak memory, against the raw thing, a bare QPdfWriter drawing
// the same row texts at fixed places (a process of its own: this program with "anchor FILE PDF"),
// their rounds taken in turn. Not a test: prints medians and their ratios.
//
// bench_report [--rounds N] [OTHER-TOOL...] also times other builds of tivelmar-db (an older one
// kept aside) on the same tables in the same run, every side taken in turn, and gives this build's
// time against each as the median of the rounds' ratios, so the figures compare side by side.
// More rounds than the 5 by default steady the figures on a busy machine.

#include "benchrun.h"
#include "benchtables.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "reports/projectfile.h"
#include "reports/projectreader.h"
#include "reports/reportlayout.h"
#include "reports/tableconnection.h"
#include "storage/tableschemas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace tivelmar;

namespace {

// Also the floor for --rounds: main takes the larger of the two, so "--rounds 3" still runs 5, and
// text that is no number reads as 0 and runs 5 as well.
constexpr int defaultRounds = 5;

// Students as the report prints them (the file emptied first).
bool fill(const QString &path, int rows)
{
    // A short connection of its own only empties the table, and it is closed before fillRows gets
    // the path. The same file is filled for both sizes, so without the delete the 100,000 rows
    // would come on top of the earlier 10,000.
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "DELETE FROM Alunos", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    static const char *belts[] = {"Branca", "Amarela", "Laranja", "Verde", "Roxa", "Marrom", "Preta"};
    return bench::fillRows(
        path,
        "INSERT INTO Alunos (CodigoAluno, NomeAluno, SexoAluno, FaixaAluno, DataInicioAluno, "
        "Fone1Aluno, CidadeAluno, PesoAluno, \"E-mailAluno\", NomeResponsavel) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        rows, [](sqlite3_stmt *insert, int index) {
            // Every value follows from the row number, so each fill of a given size yields the
            // same table and runs can be compared.
            const int row = index + 1;
            const QByteArray name = QStringLiteral("Aluno de Teste Número %1 da Silva").arg(row).toUtf8();
            // Start dates cycle through 2000 days: row 1999 gets 2025-06-22 and row 2000 is back
            // at 2020-01-01.
            const QByteArray date = QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_double(insert, 1, row);
            // The name and date buffers die when the lambda returns, and the statement is not
            // stepped in here, so SQLite must copy them (SQLITE_TRANSIENT). The literals and the
            // static belts live on and need no copy.
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, row % 2 ? "Masculino" : "Feminino", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, belts[row % 7], -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 6, 11900000000.0 + row);
            sqlite3_bind_text(insert, 7, "São José dos Campos", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 8, 50 + row % 40);
            sqlite3_bind_text(insert, 9, "aluno@example.com", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 10, "Responsável de Teste", -1, SQLITE_STATIC);
        });
}

// The raw thing: the texts the report's detail band prints, read by one prepared walk and drawn
// by a bare QPdfWriter at fixed places (the band's columns, 28 rows a page, A4 landscape at the
// report's resolution and type size).
int drawAnchor(const QString &path, const QString &pdf)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_stmt *select = nullptr;
    // The order of the selected columns must match the positions in columns[] below, as both are
    // walked with the same index. Ordering by rowid follows the table's own storage, so no sort is
    // added to the anchor's time.
    sqlite3_prepare_v2(db,
                       "SELECT CodigoAluno, NomeAluno, SexoAluno, FaixaAluno, DataInicioAluno, Fone1Aluno, "
                       "CidadeAluno FROM Alunos ORDER BY rowid",
                       -1, &select, nullptr);
    QPdfWriter writer(pdf);
    // Layout and resolution are set before the painter begins, so they hold from the first page
    // on. With no margins the origin is the corner of the paper, and the millimetres below count
    // from its edge.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    writer.setResolution(600);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSizeF(9);
    painter.setFont(font);
    // At 600 dots an inch this is about 23.6 dots per millimetre, so the first baseline, 30 mm
    // down, lies near dot 709.
    const double dotsPerMm = 600 / 25.4;
    constexpr double columns[] = {10, 30, 100, 122, 157, 183, 215};
    constexpr int rowsPerPage = 28;
    int row = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // Beginning to paint already gives the first page, hence the check for row 0. Row 28 opens
        // the second page, and 10,000 rows come to 358 pages.
        if (row > 0 && row % rowsPerPage == 0)
            writer.newPage();
        // Baselines run from 30 mm for the first row of a page to 192 mm for the 28th, inside the
        // 210 mm height of A4 landscape.
        const double y = (30 + 6 * (row % rowsPerPage)) * dotsPerMm;
        for (int c = 0; c < 7; ++c) {
            // The text is asked for before its length: the call turns a number such as the code or
            // phone into text, and the byte count then refers to that text.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, c));
            painter.drawText(QPointF(columns[c] * dotsPerMm, y),
                             QString::fromUtf8(text, sqlite3_column_bytes(select, c)));
        }
        ++row;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    // Ending the painter completes the PDF, so its result decides the exit status of the anchor
    // process.
    return painter.end() ? 0 : 1;
}

// The report's own reading and layout with no output at all: what is left of a run when the
// writing of the file is taken away.
int layOutOnly()
{
    // Resolves the same project file that main writes before it starts any child; with no project,
    // or no "reportalunos" in it, the process ends with status 1.
    const std::optional<QString> project = projectfile::resolve(projectfile::programProjectFile());
    if (!project)
        return 1;
    const ReportProject reports = projectreader::read(*project);
    const int chosen = reports.find(QStringLiteral("reportalunos"));
    if (chosen < 0)
        return 1;
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    TableConnection connection(&table);
    // QLocale() is the default locale, which main sets to pt_BR just before calling here.
    ReportGenerator generator(reports.reports.at(chosen), connection, QLocale());
    generator.start();
    // Pages are made one at a time and their glyphs only counted. The count makes the loop visit
    // every run of every text, and a total of zero turns into a failing exit status.
    qsizetype glyphs = 0;
    while (!generator.atEnd()) {
        const ReportPage page = generator.nextPage();
        for (const ReportPage::Text &text : page.texts())
            for (const ReportPage::Run &run : page.runs(text))
                glyphs += qsizetype(page.glyphs(run).size());
    }
    generator.finish();
    return glyphs > 0 ? 0 : 1;
}

} // namespace

// One program in three roles: "anchor FILE PDF" and "layout" are the children it starts of itself,
// and any other arguments make it the driver. Separate processes keep each side's peak memory
// apart from the others'.
int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "anchor") == 0) {
        // Must come before QGuiApplication, which picks its platform plugin while it is
        // constructed. The layout role sets nothing itself: the driver has put the same value in
        // the environment before starting it.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return drawAnchor(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 2 && qstrcmp(argv[1], "layout") == 0) {
        QGuiApplication app(argc, argv);
        QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
        return layOutOnly();
    }
    QCoreApplication app(argc, argv);
    // This build's tool must stay at index 0, since the ratios at the end compare the others with
    // it. Its path is taken from the program's own folder, not from the working directory.
    QStringList tools{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/db/tivelmar-db"))};
    QStringList others = QCoreApplication::arguments().mid(1);
    int rounds = defaultRounds;
    // The option counts only as the first argument and with a value after it. Both are removed, so
    // that what remains is a list of tools.
    if (others.size() >= 2 && others.first() == QStringLiteral("--rounds")) {
        rounds = std::max(defaultRounds, others.at(1).toInt());
        others.remove(0, 2);
    }
    for (const QString &other : others)
        tools.append(QFileInfo(other).absoluteFilePath());
    // All tools are checked before any table is filled, so a mistyped path fails at once and not
    // after minutes of timing.
    for (const QString &tool : tools)
        if (!QFileInfo(tool).isExecutable()) {
            std::fprintf(stderr, "tivelmar-db not found at %s\n", qPrintable(tool));
            return 1;
        }
    // The environment is set up before the database is created and before any child starts. The
    // folder lasts until main returns, so tables, project and PDFs outlive every run.
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "pt_BR.UTF-8");
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    projectfile::writeDefaultProject(projectfile::programProjectFile());
    const QString students = QDir(folder).filePath(QStringLiteral("Alunos.DB"));
    const QString pdf = root.filePath(QStringLiteral("alunos.pdf"));
    const QString anchorPdf = root.filePath(QStringLiteral("anchor.pdf"));

    std::printf(
        "student report to PDF through tivelmar-db report against a bare QPdfWriter drawing the same\n"
        "texts (medians of %d rounds, the sides in turn; peak = max RSS of the process)\n",
        rounds);
    for (qsizetype t = 0; t < tools.size(); ++t)
        std::printf("  tool %lld: %s\n", static_cast<long long>(t), qPrintable(tools.at(t)));
    std::printf("%6s %8s %8s %10s %10s %12s %12s %10s\n", "tool", "rows", "wall s", "peak MB", "PDF MB",
                "anchor s", "wall/anchor", "anchor MB");
    for (const int rows : {10'000, 100'000}) {
        if (!fill(students, rows)) {
            std::fprintf(stderr, "cannot fill %s\n", qPrintable(students));
            return 1;
        }
        // One slot per tool and a last one for the anchor: with two tools, 0 and 1 are theirs and
        // 2 is the anchor's. The layout side keeps its peak in layoutPeak.
        std::vector<double> peaks(size_t(tools.size()) + 1, 0);
        std::vector<double> pdfMegabytes(size_t(tools.size()), 0);
        std::vector<std::function<double()>> sides;
        // The index is captured by value because the loop variable is gone when the sides run. The
        // rest is captured by reference and lives until this size is done.
        for (qsizetype t = 0; t < tools.size(); ++t)
            sides.push_back([&, t] {
                const double ms =
                    bench::timedMs(bench::runChild(tools.at(t), {QStringLiteral("report"),
                                                                 QStringLiteral("reportalunos"), pdf}),
                                   peaks[size_t(t)]);
                // All tools write to the same path, so the size has to be read right after the run
                // that made the file. The last round's size is the one printed.
                pdfMegabytes[size_t(t)] = QFileInfo(pdf).size() / 1048576.0;
                return ms / 1000;
            });
        double layoutPeak = 0;
        // Sides are added as tools, layout, anchor, and the samples are read back by that order:
        // the anchor is the last and the layout the one before it. A new side must keep those two
        // at the end.
        sides.push_back([&] {
            return bench::timedMs(
                       bench::runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("layout")}),
                       layoutPeak) /
                   1000;
        });
        sides.push_back([&] {
            return bench::timedMs(bench::runChild(QCoreApplication::applicationFilePath(),
                                                  {QStringLiteral("anchor"), students, anchorPdf}),
                                  peaks.back()) /
                   1000;
        });
        const auto samples = bench::alternate(rounds, sides);
        const double anchor = bench::median(samples.back());
        const double layout = bench::median(samples.at(samples.size() - 2));
        // The wall/anchor column comes from the samples of both sides paired by round, not from
        // the two medians printed beside it, so dividing those may give a slightly different
        // figure.
        std::printf("%6s %8d %8.3f %10.1f %10s %12.3f %12.2f   (reading and layout alone, no output)\n",
                    "layout", rows, layout, layoutPeak, "-", anchor,
                    bench::pairedRatio(samples.at(samples.size() - 2), samples.back()));
        for (qsizetype t = 0; t < tools.size(); ++t) {
            const double seconds = bench::median(samples[size_t(t)]);
            std::printf("%6lld %8d %8.3f %10.1f %10.2f %12.3f %12.2f %10.1f\n", static_cast<long long>(t),
                        rows, seconds, peaks[size_t(t)], pdfMegabytes[size_t(t)], anchor,
                        bench::pairedRatio(samples[size_t(t)], samples.back()), peaks.back());
            // Here this build comes first and the other tool second, so a ratio below 1 means this
            // build took less time.
            if (t > 0)
                bench::printRatio(QStringLiteral("student report to PDF, %1 rows / tool %2").arg(rows).arg(t),
                                  samples[0], samples[size_t(t)], 0);
            // Only this build is set against the bare writer in ratio lines, once for time and
            // once for peak memory; the other tools show theirs in the table row alone.
            if (t == 0) {
                bench::printRatio(
                    QStringLiteral("student report to PDF, %1 rows / bare QPdfWriter").arg(rows),
                    samples[size_t(t)], samples.back(), 0);
                bench::printRatio(
                    QStringLiteral("student report to PDF, %1 rows, peak memory / bare QPdfWriter").arg(rows),
                    peaks[size_t(t)], peaks.back(), 0);
            }
        }
    }
    return 0;
}
