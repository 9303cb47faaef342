// Times the save of a student's newest promotion through the promotions' cursor and its ledger (as
// Salvar does in the Graduações window: the promotion and the student's belt in one commit across
// the two table files, the record read again) against the raw SQLite C API writing the same two
// records in one commit across the two files (one connection, the student file attached), and that
// raw commit against the two files committed one after the other. The sides take turns, round by
// round. Not a test: prints medians and their ratios.
//
// bench_promotion [STUDENTS]

#include "benchrun.h"
#include "benchtables.h"
#include "data/promotionledger.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/tableschemas.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace tivelmar;

namespace {

int studentCount = 1'000;
constexpr int rounds = 7;
constexpr int savesPerRound = 50;
constexpr double student = 7;

sqlite3 *openFile(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The same durability as the table engine's: a rollback journal, synced.
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

sqlite3_stmt *prepared(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return statement;
}

void run(sqlite3_stmt *statement)
{
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

// The raw side's two files, made as the program makes them, the students filled alike.
struct RawFiles {
    QString students;
    QString promotions;
};

RawFiles makeRaw(const QString &folder)
{
    QDir(folder).mkpath(QStringLiteral("."));
    const RawFiles files{QDir(folder).filePath(QStringLiteral("Alunos.DB")),
                         QDir(folder).filePath(QStringLiteral("Graduacoes.DB"))};
    databasesetup::createTableFile(files.students, *tableschemas::find(QStringLiteral("Alunos.DB")));
    databasesetup::createTableFile(files.promotions, *tableschemas::find(QStringLiteral("Graduacoes.DB")));
    bench::fillStudents(files.students, studentCount);
    return files;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        studentCount = std::max(10, QByteArray(argv[1]).toInt());
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    if (!bench::fillStudents(QDir(folder).filePath(QStringLiteral("Alunos.DB")), studentCount))
        return 1;

    TTable promotions;
    promotions.setObjectName(QStringLiteral("TableGraduacoes"));
    promotions.setDatabaseName(databasesetup::programDatabaseName());
    promotions.setTableName(QStringLiteral("Graduacoes.DB"));
    promotions.open();
    PromotionLedger ledger(promotions);
    QDate day(2020, 1, 1);
    const auto cursorSide = [&] {
        return bench::elapsedMs([&] {
                   for (int i = 0; i < savesPerRound; ++i) {
                       promotions.insert();
                       promotions.fieldByName(QStringLiteral("CodigoAluno"))->setValue(student);
                       promotions.fieldByName(QStringLiteral("Faixa"))
                           ->setValue(i % 2 ? QStringLiteral("Verde") : QStringLiteral("Roxa"));
                       day = day.addDays(1); // each the newest: the belt is written every time
                       promotions.fieldByName(QStringLiteral("DataGraduacao"))->setValue(day);
                       promotions.post();
                   }
               }) /
               savesPerRound;
    };

    // One connection, the student file attached: SQLite commits the two files with a super-journal.
    const RawFiles joint = makeRaw(QDir(root.path()).filePath(QStringLiteral("joint")));
    sqlite3 *both = openFile(joint.promotions);
    sqlite3_stmt *attach = prepared(both, "ATTACH DATABASE ?1 AS students");
    const QByteArray studentsPath = QFile::encodeName(joint.students);
    sqlite3_bind_text(attach, 1, studentsPath.constData(), int(studentsPath.size()), SQLITE_TRANSIENT);
    run(attach);
    sqlite3_finalize(attach);
    const char *insertSql = "INSERT INTO Graduacoes (CodigoAluno, NomeAluno, Faixa, DataGraduacao) "
                            "VALUES (7, 'Aluno 7', 'Verde', '2026-01-10')";
    sqlite3_stmt *jointInsert = prepared(both, insertSql);
    sqlite3_stmt *jointBelt =
        prepared(both, "UPDATE students.Alunos SET FaixaAluno = 'Verde' WHERE CodigoAluno = 7");
    const auto jointSide = [&] {
        return bench::elapsedMs([&] {
                   for (int i = 0; i < savesPerRound; ++i) {
                       sqlite3_exec(both, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                       run(jointInsert);
                       run(jointBelt);
                       sqlite3_exec(both, "COMMIT", nullptr, nullptr, nullptr);
                   }
               }) /
               savesPerRound;
    };

    // A connection per file, the student file committed just before the promotion.
    const RawFiles apart = makeRaw(QDir(root.path()).filePath(QStringLiteral("apart")));
    sqlite3 *history = openFile(apart.promotions);
    sqlite3 *students = openFile(apart.students);
    sqlite3_stmt *apartInsert = prepared(history, insertSql);
    sqlite3_stmt *apartBelt =
        prepared(students, "UPDATE Alunos SET FaixaAluno = 'Verde' WHERE CodigoAluno = 7");
    const auto apartSide = [&] {
        return bench::elapsedMs([&] {
                   for (int i = 0; i < savesPerRound; ++i) {
                       sqlite3_exec(history, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                       run(apartInsert);
                       sqlite3_exec(students, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                       run(apartBelt);
                       sqlite3_exec(students, "COMMIT", nullptr, nullptr, nullptr);
                       sqlite3_exec(history, "COMMIT", nullptr, nullptr, nullptr);
                   }
               }) /
               savesPerRound;
    };

    const std::vector<std::vector<double>> samples =
        bench::alternate(rounds, {cursorSide, jointSide, apartSide});
    std::printf("%d students, SQLite %s; median of %d rounds of %d saves, milliseconds per save\n",
                studentCount, sqlite3_libversion(), rounds, savesPerRound);
    std::printf("%-44s %10.3f\n", "cursor and ledger, one commit of two files", bench::median(samples.at(0)));
    std::printf("%-44s %10.3f\n", "raw C API, one commit of two files", bench::median(samples.at(1)));
    std::printf("%-44s %10.3f\n", "raw C API, two commits one after the other", bench::median(samples.at(2)));
    bench::printRatio(QStringLiteral("save the newest promotion (cursor vs raw, one commit)"), samples.at(0),
                      samples.at(1), 0);
    bench::printRatio(QStringLiteral("one commit of two files vs two commits (raw)"), samples.at(1),
                      samples.at(2), 0);
    for (sqlite3_stmt *statement : {jointInsert, jointBelt, apartInsert, apartBelt})
        sqlite3_finalize(statement);
    for (sqlite3 *db : {both, history, students})
        sqlite3_close(db);
    return 0;
}
