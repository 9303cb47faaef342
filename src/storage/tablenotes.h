#pragma once

#include <QList>
#include <QString>
#include <utility>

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
/// A table of the program's on a server that no table file has, described in full: its name,
/// what it holds, and each column's name and description (its kind included).
struct ServerTable {
    QString name;
    QString holds;
    QList<std::pair<QString, QString>> columns;
};
/// Those tables (the deleted records the server keeps).
QList<ServerTable> otherServerTables();

} // namespace tablenotes
} // namespace tivelmar
