#pragma once

#include "storage/fieldkind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tivelmar {

/// One column of a table file as the database tool creates it.
struct ColumnSpec {
    QString name;
    FieldKind kind;
    int size = 0; ///< characters of a text column
    /// Not in the first layout: a table of an older database gets it from the layout upgrade.
    bool addedLater = false;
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
    /// Not in the first layout: an older database gets the table from the layout upgrade, and a
    /// backup taken before it may lack it.
    bool addedLater = false;
    /// The records a new table starts with, each with a value per column in order.
    QList<QVariantList> initialRows;
};

namespace tableschemas {

/// The program's table files: Alunos.DB, Instrutores.DB, Presenca.DB, then those added later
/// (Faixas.DB, the belts in order with their rules; Graduacoes.DB, the promotions).
const QList<TableSpec> &all();
/// The table of that file name ("alunos.db" or "Alunos" find Alunos.DB); nullptr when none.
const TableSpec *find(const QString &fileName);

} // namespace tableschemas
} // namespace tivelmar
