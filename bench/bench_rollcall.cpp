// Times the roll call and the absence list on table files against the raw thing, SQLite's C API
// doing the same work by hand. Not a test: prints medians and their ratios.
//
//   roll call: one class of 20 students written (the check of who is entered today, then the 20
//     entries, one transaction), against BEGIN IMMEDIATE, the same SELECT and 20 INSERTs, COMMIT;
//     each round writes a class of its own into an attendance file of 200,000 entries.
//   a student added by code: what the roll call window reads when a code is typed into "Adicionar
//     aluno" (the student of that code, then who is entered for the class today), against the
//     same two SELECTs.
//   absence list: every student's newest stamp and the list of the away, over 10,000 students and
//     200,000 entries, against a GROUP BY over the entries and one walk of the students by name.

#include "benchrun.h"
#include "benchtables.h"
#include "data/rollcall.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "reports/absencesource.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace tivelmar;

namespace {

// Each round adds a class for each side to the attendance file, so more rounds also make the file
// that the later timings read a little larger.
constexpr int rounds = 7;
constexpr int students = 10'000;
constexpr int entries = 200'000;
constexpr int classSize = 20;

// Every entry shares one instructor, weekday, modality and month; only name and stamp vary. The
// class looked up later therefore matches all entries stamped today, which are those whose number
// divides by 90: 2,223 of the 200,000.
bool fillStampedEntries(const QString &path)
{
    return bench::fillRows(
        path,
        "INSERT INTO Presenca (NomeAluno, NomeInstrutor, DiaSemana, Modalidade, Mes, DataRegistro) "
        "VALUES (?, 'Sensei', 'Segunda-Feira', 'Karatê', 'Janeiro', ?)",
        entries, [](sqlite3_stmt *insert, int entry) {
            // 7919 shares no factor with 10,000, so each 10,000 entries in a row name every
            // student once, in scattered order: entry 1 is student 7919, entry 2 is 5838. The
            // product reaches 1,583,792,081 and still fits an int; an entry number above 271,181
            // would not.
            const QByteArray name = "NomeAluno " + QByteArray::number((entry * 7919) % students);
            // Stamps go from today back to 89 days ago. A student's 20 entries lie 10,000 apart,
            // which moves the stamp by 10 days modulo 90, so the newest one filled in is entry %
            // 10 days old.
            const QByteArray day = QDate::currentDate().addDays(-(entry % 90)).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        });
}

// The names are students 0 to 19, spelled as in the filled entries and in rawRollCall, so both
// sides write the same class.
QStringList classOf()
{
    QStringList names;
    for (int i = 0; i < classSize; ++i)
        names.append(QStringLiteral("NomeAluno %1").arg(i));
    return names;
}

// Database and table names are set before the open, which needs them to find the file. The
// literals are read as Latin-1, so they should stay plain ASCII.
void openOn(TTable &table, const char *name, const char *file)
{
    table.setObjectName(QString::fromLatin1(name));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QString::fromLatin1(file));
    table.open();
}

// The raw roll call: what registerPresence does, by hand.
void rawRollCall(sqlite3 *db, const QByteArray &month)
{
    // Taken once for the check and the inserts, so both use one date even around midnight. The
    // buffer also outlives both statements, which lets them bind it without a copy.
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    // IMMEDIATE takes the write lock before the SELECT, so no other writer can add entries between
    // the check and the inserts.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT NomeAluno FROM Presenca WHERE NomeInstrutor = 'Sensei' AND Modalidade = 'Karatê' "
        "AND DiaSemana = 'Segunda-Feira' AND Mes = ? AND DataRegistro = ?",
        -1, &select, nullptr);
    sqlite3_bind_text(select, 1, month.constData(), int(month.size()), SQLITE_STATIC);
    sqlite3_bind_text(select, 2, today.constData(), int(today.size()), SQLITE_STATIC);
    // The rows themselves are not needed, only the work of fetching them. The caller passes a new
    // month label each round, so the check finds nobody and all 20 inserts follow.
    while (sqlite3_step(select) == SQLITE_ROW) {
    }
    sqlite3_finalize(select);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Presenca (NomeAluno, NomeInstrutor, DiaSemana, Modalidade, Mes, Complemento, "
        "DataRegistro) VALUES (?, 'Sensei', 'Segunda-Feira', 'Karatê', ?, NULL, ?)",
        -1, &insert, nullptr);
    // One prepared statement serves all 20 rows. A reset keeps the old bindings, and name dies at
    // the end of each pass, so SQLite copies it; month and today stay alive throughout and are
    // bound as they are.
    for (int i = 0; i < classSize; ++i) {
        const QByteArray name = "NomeAluno " + QByteArray::number(i);
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, month.constData(), int(month.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, today.constData(), int(today.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // A single commit covers the whole class, so the cost of syncing the file is paid once and not
    // 20 times.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The raw adding of a student by code: the student by code, then who is entered today.
int rawAddByCode(sqlite3 *students, sqlite3 *entries)
{
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    int rows = 0;
    // Prepares, binds, walks and finalizes one query, adding its rows to the shared count.
    // Parameters are numbered from 1, hence i + 1. The values outlive the statement, so they are
    // bound without a copy.
    const auto run = [&rows](sqlite3 *on, const char *sql, const QList<QByteArray> &values) {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(on, sql, -1, &select, nullptr);
        for (qsizetype i = 0; i < values.size(); ++i)
            sqlite3_bind_text(select, int(i + 1), values.at(i).constData(), int(values.at(i).size()),
                              SQLITE_STATIC);
        while (sqlite3_step(select) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(select);
    };
    // The code and the class are written out here and must stay the same as those main gives to
    // findStudent and entered, or the two sides would read different rows.
    run(students, "SELECT CodigoAluno, NomeAluno FROM Alunos WHERE CodigoAluno = 1234", {});
    run(entries,
        "SELECT NomeAluno FROM Presenca WHERE NomeInstrutor = 'Sensei' AND Modalidade = 'Karatê' AND "
        "DiaSemana = 'Segunda-Feira' AND Mes = 'Janeiro' AND DataRegistro = ?",
        {today});
    return rows;
}

// The raw absence list: the newest stamp per name, then the students by name, the away kept.
int rawAbsences(const QString &folder)
{
    // Both files are opened and closed inside the call, one after the other through the same
    // handle, so opening and preparing count in the raw time.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QDir(folder).filePath(QStringLiteral("Presenca.DB")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    QHash<QString, QString> newest;
    sqlite3_stmt *group = nullptr;
    // Stamps are ISO text, whose alphabetical order is also date order ("2025-12-31" comes before
    // "2026-01-10"), so max() on the text gives the newest day.
    sqlite3_prepare_v2(db, "SELECT NomeAluno, max(DataRegistro) FROM Presenca GROUP BY NomeAluno", -1, &group,
                       nullptr);
    while (sqlite3_step(group) == SQLITE_ROW)
        newest.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(group, 0))),
                      QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(group, 1))));
    sqlite3_finalize(group);
    sqlite3_close(db);
    sqlite3_open_v2(QDir(folder).filePath(QStringLiteral("Alunos.DB")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *walk = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT NomeAluno, CodigoAluno, NomeResponsavel, Fone1Responsavel, Fone2Responsavel, "
                       "Fone1Aluno FROM Alunos ORDER BY NomeAluno",
                       -1, &walk, nullptr);
    const QDate today = QDate::currentDate();
    int away = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(walk, 0)));
        // A student without entries gets an empty string from the hash, which parses to an invalid
        // date and so counts as away.
        const QDate last = QDate::fromString(newest.value(name), Qt::ISODate);
        // The comparison adds 0 or 1. The limit is strict: someone last seen exactly defaultDays
        // ago is still present, and one day more makes them away.
        away += !last.isValid() || last.daysTo(today) > AbsenceSource::defaultDays;
    }
    sqlite3_finalize(walk);
    sqlite3_close(db);
    return away;
}

} // namespace

// The stages run on the same files in a fixed order: roll calls, additions by code, absence lists.
// What the roll calls write stays there, so the later stages read it too, and each stage's two
// sides see the same rows.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString folder = databasesetup::createDatabase(databasesetup::programDatabaseName()).folder;
    // Both files are filled before the tables are opened on them, so the cursors start on the full
    // data.
    if (!bench::fillStudents(QDir(folder).filePath(QStringLiteral("Alunos.DB")), students) ||
        !fillStampedEntries(QDir(folder).filePath(QStringLiteral("Presenca.DB")))) {
        std::fprintf(stderr, "cannot fill the tables in %s\n", qPrintable(folder));
        return 1;
    }
    TTable attendance;
    openOn(attendance, "TablePresenca", "Presenca.DB");
    TTable pupils;
    openOn(pupils, "TableAlunos", "Alunos.DB");
    RollCall rollCall(attendance, pupils);
    sqlite3 *raw = nullptr;
    sqlite3_open(QDir(folder).filePath(QStringLiteral("Presenca.DB")).toUtf8().constData(), &raw);
    // The raw connection and the attendance table work on the same file. If one meets the other's
    // lock, the raw side waits up to 5 seconds where it would otherwise fail at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(raw, 5000);

    // Counters that give every run a month label of its own ("Ours 1", "Raw 1"). With a repeated
    // label the check would find the class already entered, and the sides would no longer do equal
    // work.
    int ourClass = 0;
    int rawClass = 0;
    const QStringList names = classOf();
    const auto calls = bench::alternate(
        rounds,
        {[&] {
             return bench::elapsedMs([&] {
                 rollCall.registerPresence({QStringLiteral("Sensei"), QStringLiteral("Karatê"),
                                            QStringLiteral("Segunda-Feira"),
                                            QStringLiteral("Ours %1").arg(++ourClass), QString()},
                                           names, QDate::currentDate());
             });
         },
         [&] {
             return bench::elapsedMs([&] { rawRollCall(raw, "Raw " + QByteArray::number(++rawClass)); });
         }});

    sqlite3 *rawStudents = nullptr;
    sqlite3_open(QDir(folder).filePath(QStringLiteral("Alunos.DB")).toUtf8().constData(), &rawStudents);
    // The class all the filled entries belong to, so the lookup reads a real number of rows. The
    // roll calls used other month labels and add nothing to it.
    const RollCallClass chosen{QStringLiteral("Sensei"), QStringLiteral("Karatê"),
                               QStringLiteral("Segunda-Feira"), QStringLiteral("Janeiro"), QString()};
    const auto additions =
        bench::alternate(rounds, {[&] {
                                      return bench::elapsedMs([&] {
                                          rollCall.findStudent(QStringLiteral("1234"));
                                          rollCall.entered(chosen, QDate::currentDate());
                                      });
                                  },
                                  [&] { return bench::elapsedMs([&] { rawAddByCode(rawStudents, raw); }); }});
    sqlite3_close(rawStudents);
    sqlite3_close(raw);

    // Each round overwrites these, and the last round's counts are compared after the timing.
    int ours = 0;
    int rawAway = 0;
    const auto lists = bench::alternate(
        rounds, {[&] {
                     return bench::elapsedMs([&] {
                         // The source is built anew each round with the same limit of days that
                         // rawAbsences uses; building, opening, counting and restoring all fall
                         // within the measured time.
                         AbsenceSource source(&pupils, &attendance, AbsenceSource::defaultDays,
                                              QDate::currentDate());
                         source.open({});
                         ours = int(source.rowCount());
                         source.restore();
                     });
                 },
                 [&] { return bench::elapsedMs([&] { rawAway = rawAbsences(folder); }); }});
    // Guards the comparison: a ratio means something only if both sides reach the same list. When
    // the counts differ, the program ends with status 1 and prints no figures at all.
    if (ours != rawAway) {
        std::fprintf(stderr, "the lists differ: %d away against %d\n", ours, rawAway);
        return 1;
    }
    std::printf("roll call of %d into %d entries, absence list of %d students over %d entries "
                "(medians of %d rounds, the sides in turn)\n",
                classSize, entries, students, entries, rounds);
    // Each side is reduced to its median before the ratio is taken, so one slow round on either
    // side has little effect on the result.
    bench::printRatio(QStringLiteral("roll call of 20, ms"), bench::median(calls[0]), bench::median(calls[1]),
                      0);
    bench::printRatio(QStringLiteral("a student added by code, ms"), bench::median(additions[0]),
                      bench::median(additions[1]), 0);
    bench::printRatio(QStringLiteral("absence list, ms"), bench::median(lists[0]), bench::median(lists[1]),
                      0);
    return 0;
}
