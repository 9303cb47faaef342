#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct sqlite3_stmt;

namespace tivelmar::bench {

/// Fills the student file at path with rows records through SQLite's C API, in one transaction
/// (the fill is never what a benchmark measures): every column holds a value of its kind, numbers
/// and dates repeating so that the index has duplicates. False when SQLite refuses.
bool fillStudents(const QString &path, int rows);

/// Twice as many attendance entries as students in the attendance file at path, each naming one
/// of the students fillStudents made; the first names the last student.
bool fillAttendance(const QString &path, int students);

/// Adds rows records to the file at path through one prepared insert in one transaction;
/// bind(statement, row) binds the values of row 0, 1, ... False when SQLite refuses.
bool fillRows(const QString &path, const QByteArray &insert, int rows,
              const std::function<void(sqlite3_stmt *, int)> &bind);

/// The median of the values (the middle one after sorting; values must not be empty).
double median(std::vector<double> values);
/// How long the action took, in milliseconds.
double elapsedMs(const std::function<void()> &action);

} // namespace tivelmar::bench
