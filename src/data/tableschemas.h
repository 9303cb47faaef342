#pragma once

#include "data/fieldkind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tivelmar {

/// One column of a table file as the database tool creates it.
struct ColumnSpec {
    QString name;
    FieldKind kind;
    int size = 0; ///< characters of a text column
};

struct IndexSpec {
    QString name;
    QStringList columns;
};

/// One of the program's table files: its file name, the table inside, its columns in order
/// and its secondary indexes.
struct TableSpec {
    QString fileName;
    QString tableName;
    QList<ColumnSpec> columns;
    QList<IndexSpec> indexes;
};

namespace tableschemas {

/// The program's three table files: Alunos.DB, Instrutores.DB, Presenca.DB.
const QList<TableSpec> &all();
/// The table of that file name ("alunos.db" or "Alunos" find Alunos.DB); nullptr when none.
const TableSpec *find(const QString &fileName);

} // namespace tableschemas
} // namespace tivelmar
