/*
 * Turns a stored value into what its column's field makes of it. The column's kind picks the
 * reading; a value that no reading accepts falls through to the as-stored form, marked as a
 * misfit. Text results point into the stored value's bytes, so they must be used while those last.
 */
#include "exportvalue.h"

#include "storage/filecolumn.h"
#include "storedfilecheck.h"

#include <cstring>

namespace tivelmar::dbtool {

namespace {

using storage::StoredValue;

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Characters as a field counts them: code points, an emoji one.
qsizetype characterCount(QByteArrayView text)
{
    // Counts the bytes that start a character: "é" is two bytes, the second a continuation, and
    // counts as one.
    qsizetype characters = 0;
    for (const char c : text)
        characters += !isContinuation(static_cast<unsigned char>(c));
    return characters;
}

bool readsAs(const ExportColumn &column, const StoredValue &value)
{
    return storedfilecheck::misfit(asVariant(value), {}, column.kind, column.size).isEmpty();
}

// Carries over the bytes only; for a misfit that is an integer or a real, the caller must take the
// number from the stored value itself.
ExportValue asStored(const StoredValue &value)
{
    ExportValue read;
    read.form = ExportValue::Form::AsStored;
    read.misfit = true;
    read.bytes = value.bytes;
    return read;
}

} // namespace

QVariant asVariant(const StoredValue &value)
{
    switch (value.type) {
    case StoredValue::Type::Null:
        break;
    case StoredValue::Type::Integer:
        return qlonglong(value.integer);
    case StoredValue::Type::Real:
        return value.real;
    case StoredValue::Type::Text:
        return QString::fromUtf8(value.bytes);
    case StoredValue::Type::Blob:
        return value.bytes.toByteArray();
    }
    return {};
}

ExportValue readValue(const ExportColumn &column, const StoredValue &value)
{
    ExportValue read;
    // A null is blank in every kind of field and never a misfit.
    if (value.type == StoredValue::Type::Null)
        return read;
    switch (column.kind) {
    case FieldKind::Number:
        read.form = ExportValue::Form::Number;
        if (value.type == StoredValue::Type::Real) {
            read.number = value.real;
            return read;
        }
        // Doubles hold whole numbers exactly up to 2^53; larger ones may be rounded here.
        if (value.type == StoredValue::Type::Integer) {
            read.number = double(value.integer);
            return read;
        }
        // The check comes first, so only text that reads as a number is converted.
        if (value.type == StoredValue::Type::Text && readsAs(column, value)) {
            read.number = filecolumns::fromStorage(asVariant(value), column.kind).toDouble();
            return read;
        }
        break;
    case FieldKind::Date:
        if (value.type == StoredValue::Type::Text) {
            // The plain ISO form is tried on the bytes directly; other text goes through the
            // slower check and conversion.
            read.date = filecolumns::isoDay(value.bytes);
            if (!read.date.isValid() && readsAs(column, value))
                read.date = filecolumns::fromStorage(asVariant(value), column.kind).toDate();
            if (read.date.isValid()) {
                read.form = ExportValue::Form::Date;
                return read;
            }
        }
        break;
    case FieldKind::Text:
        read.form = ExportValue::Form::Text;
        if (value.type == StoredValue::Type::Text) {
            read.bytes = value.bytes;
            read.validUtf8 = value.bytes.isValidUtf8();
            // Bytes are never fewer than characters, so counting is needed only when the bytes
            // exceed the size: "José" has 5 bytes but 4 characters and fits a size of 4.
            read.misfit = !read.validUtf8 ||
                          (value.bytes.size() > column.size && characterCount(value.bytes) > column.size);
            return read;
        }
        if (value.type != StoredValue::Type::Blob) {
            // The converted text has no stored bytes to point to, so the result owns it in held,
            // which text() prefers.
            read.held = asVariant(value).toString().toUtf8(); // a number in a text field reads as its text
            return read;
        }
        break;
    }
    return asStored(value);
}

qsizetype dayText(QDate day, char (&text)[24])
{
    const int year = day.year();
    const char digits[] = {
        char('0' + day.day() / 10),   char('0' + day.day() % 10),   '/',
        char('0' + day.month() / 10), char('0' + day.month() % 10), '/',
        char('0' + year / 1000),      char('0' + year / 100 % 10),  char('0' + year / 10 % 10),
        char('0' + year % 10)};
    // Year 987 gives "05/03/0987". Outside this range only the first six characters of digits are
    // usable, and the year is written separately, as in "05/03/12345". The longest int takes 11
    // characters, so 17 of the 24 suffice; no terminating NUL is added.
    if (year >= 0 && year <= 9999) {
        std::memcpy(text, digits, sizeof digits);
        return qsizetype(sizeof digits);
    }
    std::memcpy(text, digits, 6);
    const QByteArray written = QByteArray::number(year);
    std::memcpy(text + 6, written.constData(), size_t(written.size()));
    return 6 + written.size();
}

} // namespace tivelmar::dbtool
