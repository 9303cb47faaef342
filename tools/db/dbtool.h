#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

namespace tivelmar::dbtool {

/// The database tool's commands on the program's database folder (under $TIVELMAR_ROOT):
///   init           make the folder and the missing table files; never overwrite one
///   check          open each file as the program does; say what a start would trip over
///   export TABLE   write the table as CSV for a Brazilian spreadsheet
/// Returns the exit code: 0 done, 1 something is wrong (told on err), 2 wrong usage.
/// Needs a QCoreApplication.
int run(const QStringList &arguments, QIODevice &out, QIODevice &err);

/// What a start would trip over, in plain words, one line each (empty when nothing);
/// notes gets what does not stop a start but is worth knowing.
QStringList check(const QString &databaseName, QStringList *notes = nullptr);

/// Writes every record of the table as CSV: UTF-8 with a byte-order mark, ";" between values,
/// CRLF line ends, numbers with a decimal comma, dates as dd/mm/yyyy, text in double quotes
/// when it holds a ";", a quote, a line break or blanks at either end. Throws the engine's or
/// cursor's error when the table cannot be opened.
void exportCsv(const QString &databaseName, const QString &tableName, QIODevice &out);

} // namespace tivelmar::dbtool
