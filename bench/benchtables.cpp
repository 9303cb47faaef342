/*
 * Fills the benchmark's SQLite tables with generated rows and holds the small timing and median
 * helpers. Both table fills hand an INSERT and a binding function to fillRows, which owns the
 * connection, the statement and the transaction. Values depend only on the row number and the
 * table's columns, so the same size gives the same data again.
 */
#include "benchtables.h"

#include "storage/tableschemas.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tivelmar::bench {

bool fillRows(const QString &path, const QByteArray &insert, int rows,
              const std::function<void(sqlite3_stmt *, int)> &bind)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return false;
    }
    // Without one transaction around the loop, SQLite would commit every row by itself, which is
    // far slower.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, insert.constData(), -1, &statement, nullptr) == SQLITE_OK;
    for (int row = 0; row < rows && ok; ++row) {
        bind(statement, row);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        // A stepped statement takes no new bindings until it is reset; ok already holds the step's
        // result.
        sqlite3_reset(statement);
    }
    // Finalized before the close, which SQLite refuses while a statement is left; a null statement
    // from a failed prepare does no harm here.
    sqlite3_finalize(statement);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

bool fillStudents(const QString &path, int rows)
{
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList names;
    for (const ColumnSpec &column : spec->columns)
        names.append(u'"' + column.name + u'"');
    const QByteArray sql =
        QStringLiteral("INSERT INTO Alunos (%1) VALUES (%2)")
            .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u','))
            .toUtf8();
    return fillRows(path, sql, rows, [spec](sqlite3_stmt *insert, int row) {
        for (int c = 0; c < spec->columns.size(); ++c) {
            const ColumnSpec &column = spec->columns.at(c);
            if (column.kind == FieldKind::Number) {
                // SQLite numbers parameters from 1, hence c + 1. Rows 5 and 100005 get the same
                // number, which makes the duplicates.
                sqlite3_bind_double(insert, c + 1, double(row % 100000) + c);
            } else {
                // Dates repeat after 2000 rows. The 8 characters taken off a text column's size
                // leave room for the space and a row number of up to seven digits: size 30 keeps
                // at most 22 characters of the name.
                const QByteArray text =
                    column.kind == FieldKind::Date
                        ? QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate).toUtf8()
                        : QStringLiteral("%1 %2").arg(column.name.left(column.size - 8)).arg(row).toUtf8();
                // text is gone before the statement is stepped, so SQLite must take its own copy.
                sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
    });
}

bool fillAttendance(const QString &path, int students)
{
    return fillRows(path,
                    "INSERT INTO Presenca (NomeAluno, NomeInstrutor, DiaSemana, Modalidade, Mes) "
                    "VALUES (?, 'Instrutor', 'Segunda', 'Karatê', 'Janeiro')",
                    2 * students, [students](sqlite3_stmt *insert, int entry) {
                        const int student = entry == 0 ? students - 1 : (entry * 7919) % students;
                        // This is the form fillStudents gives a text value, column name, space and
                        // row number; change both together, or the entries name no student.
                        const QByteArray name = QByteArray("NomeAluno ") + QByteArray::number(student);
                        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                    });
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: the third of four.
    return values.at(values.size() / 2);
}

double elapsedMs(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace tivelmar::bench
