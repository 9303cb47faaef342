#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

namespace tivelmar::dbtool {

/// The database tool's commands on the program's database folder (under $TIVELMAR_ROOT):
///   init           make the folder and the missing table files; never overwrite one
///   check          open each file as the program does and say what a start would trip over;
///                  run SQLite's integrity check; list stored values that do not fit their field
///   export TABLE   write the table as CSV for a Brazilian spreadsheet, or with --format xlsx as
///                  an Excel workbook, on standard output or with --output into a file (see
///                  exportcommand.h); values that do not fit
///                  their field are written as stored and listed as problems (exit code 1)
/// With a PostgreSQL server in use (see DatabaseLocation), init, check and export work on its
/// tables instead; use and copy move between the folder and a server (pgcommands.h); deleted and
/// undelete list and put back the deleted records the engines keep (deletedcommands.h).
/// --help writes the commands on out, --version the version. Wrong usage writes the commands on err.
/// Returns the exit code: 0 done, 1 something is wrong (told on err), 2 wrong usage.
/// Needs a QCoreApplication.
int run(const QStringList &arguments, QIODevice &out, QIODevice &err);

/// What check found, in plain words, one line each.
struct CheckReport {
    /// What a start would trip over, named by the cursor that fails first at start.
    QStringList startProblems;
    /// Files whose pages SQLite's integrity check finds damaged.
    QStringList damage;
    /// Stored values that do not fit their field kind (the windows still open such files).
    QStringList badValues;
    /// What is worth knowing but not wrong.
    QStringList notes;
    bool isClean() const { return startProblems.isEmpty() && damage.isEmpty() && badValues.isEmpty(); }
};

/// Checks the program's table files. The integrity check and the look at the values read each
/// file on a read-only connection.
CheckReport check(const QString &databaseName);

/// What an export could not write as its field reads it, in plain words, one line each.
struct ExportReport {
    /// Stored values that do not fit their field: written as they are stored, listed as check lists them.
    QStringList problems;
    /// Values left out on purpose: infinite numbers, whose cells stay empty.
    QStringList notes;
};

/// Writes every record of the table, in key order, as CSV: UTF-8 with a byte-order mark, ";"
/// between values, CRLF line ends, numbers in fixed notation with a decimal comma (whole numbers
/// up to 2^53 with all their digits, others with 15 significant digits), dates as dd/mm/yyyy,
/// text in double quotes when it holds a ";", a quote, a line break or blanks at either end. A
/// text that a spreadsheet would run as a formula (starting with "=", "+", "-", "@", a tab or a
/// carriage return) gets an apostrophe in front; a NUL character and bytes that are not UTF-8
/// are written as U+FFFD. Streams the table (memory flat in its size). Throws the engine's or
/// cursor's error when the table cannot be opened or read.
ExportReport exportCsv(const QString &databaseName, const QString &tableName, QIODevice &out);

} // namespace tivelmar::dbtool
