#pragma once

#include <QStringList>

class QIODevice;

namespace tivelmar::dbtool {

struct ExportReport;

/// "export TABLE [--format csv|xlsx] [--output FILE]": writes the table as CSV (exportCsv) on
/// standard output or into FILE, or as an Excel workbook (exportWorkbook) into FILE, which a
/// workbook needs. FILE is made as ExportFile makes it (its owner's alone, complete or not at all).
/// Values that do not fit their field are listed on err (exit code 1). Returns the exit code:
/// 0 done, 1 something is wrong (told on err), 2 wrong usage.
int exportCommand(const QString &databaseName, const QStringList &arguments, QIODevice &out, QIODevice &err);

/// Writes every record of the table, in key order, as a workbook at path (see WorkbookWriter):
/// the codes kept as numbers (CEP and CPF with their leading zeros, RG and phones) as text cells.
/// Throws the engine's, cursor's or workbook's error; what was written then is the caller's.
ExportReport exportWorkbook(const QString &databaseName, const QString &tableName, const QString &path);

} // namespace tivelmar::dbtool
