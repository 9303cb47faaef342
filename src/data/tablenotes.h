#pragma once

#include <QString>

namespace tivelmar {

struct ColumnSpec;
struct TableSpec;

/// What each table and field of the program holds, in Portuguese, for the people and the other
/// tools that read the tables (a server's comments, psql, a BI tool). Written down per table in
/// tablenotes.cpp; a table or field without a note is described by its kind alone.
namespace tablenotes {

/// The table's description ("Alunos da academia, ...").
QString forTable(const TableSpec &table);
/// The field's description followed by its kind in the program ("CEP do endereço do aluno: 8
/// algarismos guardados como número").
QString forColumn(const TableSpec &table, const ColumnSpec &column);
/// The description of the record key every table carries.
QString forRecordKey();
/// Whether a number field holds a code (a phone, an RG): digits that count nothing, which a
/// spreadsheet shows as they are rather than as a quantity.
bool holdsCode(const TableSpec &table, const QString &columnName);

} // namespace tablenotes
} // namespace tivelmar
