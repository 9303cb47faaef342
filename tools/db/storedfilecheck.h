#pragma once

#include "storage/fieldkind.h"

#include <QString>
#include <QStringList>
#include <QVariant>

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

/// How many values that do not fit their field check and export list per file; the rest they count.
inline constexpr int listedPerFile = 50;
/// Why a stored value does not fit a field of that kind (size: characters of a text field), in
/// plain words; empty when it fits or is blank. bytes: a text's value as stored, checked for
/// UTF-8.
QString misfit(const QVariant &stored, const QByteArray &bytes, FieldKind kind, int size);
/// "NaN", "Infinity" or "-Infinity": how the listings and the export write such a number.
QString nonFiniteName(double number);
/// "<file>, record <key>, field <field>: <why>", as the listings name a value.
QString badValueLine(const QString &fileName, qint64 key, const QString &field, const QString &why);
/// "<file>: <count> more values that do not fit their field"
QString unlistedLine(const QString &fileName, int count);

} // namespace tivelmar::storedfilecheck
