#pragma once

#include "storage/fieldkind.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace tivelmar {

/// What a table file's column holds, read off its declared SQLite type.
enum class FileKind { Float, String, Date, Integer, Memo, Currency, Time, DateTime, Other };

/// One column of a table file as its schema declares it.
struct FileColumn {
    QString name;
    FileKind kind = FileKind::Other;
    int size = 0; ///< characters of a String column; 0 otherwise
    QString declaredType;
};

namespace filecolumns {

/// Reads a declared type: FLOAT/REAL/DOUBLE, VARCHAR(n)/CHAR(n), DATE, INTEGER/INT, TEXT (Memo),
/// CURRENCY/MONEY, TIME, DATETIME/TIMESTAMP; anything else is Other.
FileColumn fromDeclaration(const QString &name, const QString &declaredType);
/// The declared type a table file gets for a field: "FLOAT", "VARCHAR(n)", "DATE".
QString declaredType(FieldKind kind, int size);
/// Kind names as the binding messages write them ("Float", "String", "Date", "Integer", "Memo"...).
QString kindName(FieldKind kind);
QString kindName(const FileColumn &column);
/// Whether a field of this kind binds to a column of that kind (numbers also to currency,
/// dates also to time and date-and-time).
bool binds(FieldKind field, FileKind column);
/// The field kind a cursor without declared fields makes for the column.
FieldKind naturalFieldKind(FileKind column);

/// A stored value as a field of the kind holds it (double, QString, QDate, or null).
/// A stored value the kind cannot read shows as blank.
QVariant fromStorage(QVariant stored, FieldKind kind);
/// The day an ISO date text starts with ("2025-03-05", perhaps followed by a time), read from
/// its ten ASCII characters; an invalid date when the text does not start so or names no day.
QDate isoDay(QStringView text);
QDate isoDay(QByteArrayView text);
/// A field value as it is stored: double, QString, ISO date text "yyyy-MM-dd", or null.
QVariant toStorage(const QVariant &value, FieldKind kind);

} // namespace filecolumns

/// An SQL identifier in double quotes, embedded quotes doubled.
QString quoteIdentifier(const QString &name);

} // namespace tivelmar
