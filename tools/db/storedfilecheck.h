#pragma once

#include <QString>
#include <QStringList>

namespace tivelmar {
struct TableSpec;
}

namespace tivelmar::storedfilecheck {

/// Reads one table file on a read-only connection: SQLite's integrity check (a line for damage
/// when it finds any) and, when the file is sound, every stored value that does not fit its field
/// kind (a text in a number field, an impossible date, a text longer than its field, bytes in a
/// text field that are not UTF-8), named by record and field. A file of the earlier layout (no
/// record key column) gets a note. Columns of the layout that the file lacks are left to the
/// open check.
void checkFile(const QString &path, const TableSpec &spec, QStringList &damage, QStringList &badValues,
               QStringList &notes);

} // namespace tivelmar::storedfilecheck
