#pragma once

#include <QString>
#include <vector>

namespace tivelmar::bench {

/// Fills the student file at path with rows records through SQLite's C API, in one transaction
/// (the fill is never what a benchmark measures): every column holds a value of its kind, numbers
/// and dates repeating so that the index has duplicates. False when SQLite refuses.
bool fillStudents(const QString &path, int rows);

/// The median of the values (the middle one after sorting; values must not be empty).
double median(std::vector<double> values);

} // namespace tivelmar::bench
