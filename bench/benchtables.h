#pragma once

#include "data/serverconnection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tivelmar::bench {

/// Fills the student file at path with rows records through SQLite's C API, in one transaction
/// (the fill is never what a benchmark measures): every column holds a value of its kind, numbers
/// and dates repeating so that the index has duplicates. False when SQLite refuses.
bool fillStudents(const QString &path, int rows);

/// The median of the values (the middle one after sorting; values must not be empty).
double median(std::vector<double> values);
/// How long the action took, in milliseconds.
double elapsedMs(const std::function<void()> &action);

/// The server a benchmark runs on: $TIVELMAR_BENCH_PG, else $TIVELMAR_TEST_PG (libpq connection
/// strings). Empty when neither is set, after telling on stderr how to get one.
std::optional<ServerConnection> benchServer(const char *program);

/// Makes the database of that name on the server afresh (one an earlier run left is dropped) and
/// answers the connection to it. Throws the engine's error.
ServerConnection freshDatabase(const ServerConnection &admin, const QString &name);

/// How a program run as a child went: its wall time, its peak memory (maximum resident set).
struct ChildRun {
    double seconds = -1;
    long peakKilobytes = 0;
    int exitCode = -1;
};
/// Runs program with arguments (its standard output thrown away) and waits for it.
ChildRun runChild(const QString &program, const QStringList &arguments);

} // namespace tivelmar::bench
