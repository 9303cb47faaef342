/*
 * Maps the column types declared in a table to the kinds the program knows, and converts values
 * between the form an engine stores and the form a field holds. A declaration is parsed once into
 * a FileColumn, whose kind then decides which fields may be bound to it and how it is named to
 * people. Values go through fromStorage() on the way in and toStorage() on the way out, both led
 * by the field's kind, not the column's. Dates are stored as ISO text, and isoDay() is the quick
 * way to read them. Nothing here throws: an unknown type becomes Other and an unreadable number or
 * date becomes a blank.
 */
#include "storage/filecolumn.h"

#include <algorithm>

namespace tivelmar {

namespace filecolumns {

FileColumn fromDeclaration(const QString &name, const QString &declaredType)
{
    // Each early return below leaves the kind as Other with the declared text kept, which
    // kindName() then shows.
    FileColumn column{name, FileKind::Other, 0, declaredType};
    // "WORD [WORD...] [(DIGITS)]", read by hand: this runs for every column at every open.
    const QString trimmed = declaredType.trimmed();
    const qsizetype open = trimmed.indexOf(u'(');
    QString size;
    QString words = trimmed;
    if (open >= 0) {
        // The closing parenthesis must end the declaration: "VARCHAR(20) NOT NULL" is left as
        // Other.
        if (!trimmed.endsWith(u')'))
            return column;
        size = trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
        // Only a single run of digits counts as a size, so "VARCHAR()" and "NUMERIC(10,2)" are
        // left as Other too.
        if (size.isEmpty() || !std::all_of(size.cbegin(), size.cend(), [](QChar c) { return c.isDigit(); }))
            return column;
        words = trimmed.left(open).trimmed();
    }
    if (words.isEmpty() || !std::all_of(words.cbegin(), words.cend(), [](QChar c) {
            return c.isLetterOrNumber() || c == u'_' || c.isSpace();
        }))
        return column;
    // Inner blanks are collapsed and case is folded, so "double   precision" compares equal to
    // "DOUBLE PRECISION".
    const QString base = words.simplified().toUpper();
    // The order of the tests matters for VARCHAR: with a size it is a String, and only without one
    // does it reach the Memo test. A CHAR without a size matches neither and stays Other. On kinds
    // other than String a size is accepted but dropped, as in "FLOAT(8)".
    if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE" || base == u"DOUBLE PRECISION" ||
        base == u"NUMERIC")
        column.kind = FileKind::Float;
    else if ((base == u"VARCHAR" || base == u"CHAR" || base == u"CHARACTER" || base == u"NVARCHAR" ||
              base == u"ALPHA") &&
             !size.isEmpty())
        column.kind = FileKind::String;
    else if (base == u"VARCHAR" || base == u"TEXT" || base == u"MEMO" || base == u"CLOB")
        column.kind = FileKind::Memo;
    else if (base == u"DATE")
        column.kind = FileKind::Date;
    else if (base == u"INTEGER" || base == u"INT" || base == u"SMALLINT" || base == u"BIGINT")
        column.kind = FileKind::Integer;
    else if (base == u"CURRENCY" || base == u"MONEY")
        column.kind = FileKind::Currency;
    else if (base == u"TIME")
        column.kind = FileKind::Time;
    else if (base == u"DATETIME" || base == u"TIMESTAMP")
        column.kind = FileKind::DateTime;
    // toInt() gives 0 when the digits do not fit an int.
    if (column.kind == FileKind::String)
        column.size = size.toInt();
    return column;
}

QString declaredType(FieldKind kind, int size)
{
    // Each text written here is read back by fromDeclaration() as the matching kind: "VARCHAR(30)"
    // gives String with size 30. A size of zero or less becomes the default.
    switch (kind) {
    case FieldKind::Number:
        return QStringLiteral("FLOAT");
    case FieldKind::Text:
        return QStringLiteral("VARCHAR(%1)").arg(size > 0 ? size : fieldtext::defaultTextSize);
    case FieldKind::Date:
        return QStringLiteral("DATE");
    }
    return {};
}

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Number:
        return QStringLiteral("Float");
    case FieldKind::Text:
        return QStringLiteral("String");
    case FieldKind::Date:
        return QStringLiteral("Date");
    }
    return {};
}

QString kindName(const FileColumn &column)
{
    switch (column.kind) {
    case FileKind::Float:
        return QStringLiteral("Float");
    case FileKind::String:
        return QStringLiteral("String");
    case FileKind::Date:
        return QStringLiteral("Date");
    case FileKind::Integer:
        return QStringLiteral("Integer");
    case FileKind::Memo:
        return QStringLiteral("Memo");
    case FileKind::Currency:
        return QStringLiteral("Currency");
    case FileKind::Time:
        return QStringLiteral("Time");
    case FileKind::DateTime:
        return QStringLiteral("DateTime");
    case FileKind::Other:
        break;
    }
    return column.declaredType.isEmpty() ? QStringLiteral("Unknown") : column.declaredType;
}

bool binds(FieldKind field, FileKind column)
{
    // Stricter than naturalFieldKind(): an Integer or Memo column binds to no field kind, although
    // it has a natural one.
    switch (field) {
    case FieldKind::Number:
        return column == FileKind::Float || column == FileKind::Currency;
    case FieldKind::Text:
        return column == FileKind::String;
    case FieldKind::Date:
        return column == FileKind::Date || column == FileKind::Time || column == FileKind::DateTime;
    }
    return false;
}

FieldKind naturalFieldKind(FileKind column)
{
    switch (column) {
    case FileKind::Float:
    case FileKind::Integer:
    case FileKind::Currency:
        return FieldKind::Number;
    case FileKind::Date:
    case FileKind::Time:
    case FileKind::DateTime:
        return FieldKind::Date;
    case FileKind::String:
    case FileKind::Memo:
    // Kinds without a number or date form are shown as text, the fallback after the switch.
    case FileKind::Other:
        break;
    }
    return FieldKind::Text;
}

namespace {

char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    // Where char is signed, a byte above 127 would be negative and widen to a large unit; going
    // through unsigned char keeps it between 128 and 255.
    return static_cast<unsigned char>(c);
}

// One template serves UTF-16 and byte text, with unitOf() hiding the difference between their
// characters.
template <class View> QDate isoDayOf(View text)
{
    // Only the first ten characters are examined, so "2024-03-05T10:30" gives 5 March 2024. The
    // length check must come first, since the fixed positions below are read without another.
    if (text.size() < 10 || unitOf(text[4]) != u'-' || unitOf(text[7]) != u'-')
        return {};
    const auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = unitOf(text[i]);
            // -1 cannot come from digits, so it marks a part that is not a number.
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day); // invalid for a day that does not exist, and for year 0
}

} // namespace

QDate isoDay(QStringView text)
{
    return isoDayOf(text);
}

QDate isoDay(QByteArrayView text)
{
    return isoDayOf(text);
}

QVariant fromStorage(QVariant stored, FieldKind kind)
{
    // The forms engines hand out are looked at by their type first, and go on as they are where
    // they already are what the field holds (a blank of that type stays blank): a walk reads
    // every field of every row.
    const int type = stored.typeId();
    // A variant with no type is a blank for every kind of field.
    if (type == QMetaType::UnknownType)
        return {};
    switch (kind) {
    case FieldKind::Number: {
        // A double goes back untouched, even a null one, which the test below would otherwise turn
        // into a variant without a type.
        if (type == QMetaType::Double)
            return stored;
        if (stored.isNull())
            return {};
        bool ok = false;
        // Text is read with a point as decimal separator whatever the user's locale; text that is
        // not a number becomes a blank, not zero.
        const double number =
            type == QMetaType::QString ? stored.toString().toDouble(&ok) : stored.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case FieldKind::Text:
        if (type == QMetaType::QString)
            return stored;
        if (stored.isNull())
            return {};
        return stored.toString();
    case FieldKind::Date: {
        // Date columns hold ISO text; date-and-time columns may carry a time after the day. The
        // plain ten characters are read by hand; any other text as Qt reads an ISO date.
        if (type == QMetaType::QString) {
            // The type was just checked to be QString, so the cast is valid, and the reference
            // avoids a copy for each value read.
            const QString &text = *static_cast<const QString *>(stored.constData());
            if (const QDate day = isoDay(QStringView(text)); day.isValid())
                return day;
        }
        if (stored.isNull())
            return {};
        // Cutting at ten characters drops a time of day, which Qt::ISODate would not accept in a
        // date. Text that still gives no valid day becomes a blank.
        const QDate date = QDate::fromString(stored.toString().left(10), Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    }
    return {};
}

QVariant toStorage(const QVariant &value, FieldKind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case FieldKind::Number:
        return value.toDouble();
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Date:
        // Gives text such as "2024-03-05", the ten characters isoDay() reads back.
        return value.toDate().toString(Qt::ISODate);
    }
    return {};
}

} // namespace filecolumns

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // A quote inside a quoted SQL name is written twice, or it would end the name early: a"b
    // becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace tivelmar
