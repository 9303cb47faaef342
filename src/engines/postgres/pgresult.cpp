/*
 * Owns one libpq result and converts in both directions: cells to QVariant, and QVariant to
 * parameter text. next() moves the row that isNull(), text() and value() read; the latter two ask
 * isNull() first, so without a current row they return an empty value instead of reaching into
 * libpq. fromText() and fromBinary() are static and choose by type oid, so they also serve code
 * that walks the cells itself. An object without a result acts as one with no rows and no columns.
 */
#include "engines/postgres/pgresult.h"

#include "engines/postgres/copytext.h"

#include <QDate>
#include <QLocale>
#include <bit>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>

namespace tivelmar {

namespace {

// The type oids of pg_type that need more than text.
enum : Oid {
    boolOid = 16,
    int8Oid = 20,
    int2Oid = 21,
    int4Oid = 23,
    oidOid = 26,
    float4Oid = 700,
    float8Oid = 701,
    dateOid = 1082,
    numericOid = 1700,
};

} // namespace

void PgResult::Clear::operator()(pg_result *result) const
{
    PQclear(result);
}

PgResult::PgResult(pg_result *result)
    : m_result(result)
{}

PgResult::~PgResult() = default;

bool PgResult::next()
{
    // m_row starts at -1, so the first call lands on row 0. With 3 rows, three calls return true
    // and the fourth returns false, leaving m_row on the last row.
    if (m_row + 1 >= rowCount())
        return false;
    ++m_row;
    return true;
}

int PgResult::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString PgResult::columnName(int column) const
{
    return m_result ? QString::fromUtf8(PQfname(m_result.get(), column)) : QString();
}

bool PgResult::isNull(int column) const
{
    // Also true before the first next() and for a column past the last, which keeps the callers
    // below from asking libpq for a cell that does not exist.
    return !m_result || m_row < 0 || column >= columnCount() || PQgetisnull(m_result.get(), m_row, column);
}

QByteArray PgResult::text(int column) const
{
    if (isNull(column))
        return {};
    // The bytes are copied, so they outlive the result.
    return QByteArray(PQgetvalue(m_result.get(), m_row, column), PQgetlength(m_result.get(), m_row, column));
}

QVariant PgResult::value(int column) const
{
    if (isNull(column))
        return {};
    // Reads the cell as text whatever format the result has; rows fetched in binary form must go
    // through fromBinary().
    return fromText(PQgetvalue(m_result.get(), m_row, column), PQgetlength(m_result.get(), m_row, column),
                    PQftype(m_result.get(), column));
}

QVariant PgResult::fromText(const char *text, int length, unsigned int type)
{
    switch (type) {
    case boolOid:
        return QVariant(text[0] == 't');
    case int2Oid:
    case int4Oid:
    case int8Oid:
    case oidOid:
        // strtoll ignores the length and stops at the first non-digit, so the text must be
        // null-terminated, as libpq's values are.
        return QVariant(qint64(std::strtoll(text, nullptr, 10)));
    case float4Oid:
    case float8Oid:
    case numericOid:
        return QVariant(copytext::number(QByteArrayView(text, length)));
    case dateOid:
        // Needs the session's DateStyle to be ISO; another style would give an invalid date.
        return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

QVariant PgResult::fromBinary(const char *data, int length, unsigned int type)
{
    // Network byte order, as the server sends every binary value.
    const auto unsignedOf = [&](int bytes) {
        quint64 value = 0;
        // The first byte ends up highest: FF FE gives 65534, which the cast to qint16 in the
        // smallint case turns into -2.
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(data[i]);
        return value;
    };
    switch (type) {
    case float8Oid:
        // A value of another length than its type leaves the switch and is read as text.
        if (length == 8)
            return QVariant(std::bit_cast<double>(unsignedOf(8)));
        break;
    case float4Oid:
        if (length == 4)
            return QVariant(double(std::bit_cast<float>(quint32(unsignedOf(4)))));
        break;
    case int8Oid:
        if (length == 8)
            return QVariant(qint64(unsignedOf(8)));
        break;
    case int4Oid:
    case oidOid:
        if (length == 4)
            return QVariant(qint64(type == oidOid ? quint32(unsignedOf(4)) : qint32(unsignedOf(4))));
        break;
    case int2Oid:
        if (length == 2)
            return QVariant(qint64(qint16(unsignedOf(2))));
        break;
    case boolOid:
        if (length == 1)
            return QVariant(data[0] != 0);
        break;
    default:
        break;
    }
    return QVariant(QString::fromUtf8(data, length));
}

qint64 PgResult::numRowsAffected() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLongLong() : 0;
}

QByteArray PgResult::parameterText(const QVariant &value, bool *isNull)
{
    *isNull = value.isNull() || !value.isValid();
    if (*isNull)
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return QByteArrayLiteral("NaN");
        if (std::isinf(number))
            return number > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        // -0.0 compares equal to 0, so only the sign bit tells them apart.
        if (number == 0)
            return std::signbit(number) ? QByteArrayLiteral("-0") : QByteArrayLiteral("0");
        // The shortest text that reads back as the same double.
        char text[32];
        // 32 bytes are enough: the longest shortest form of a double takes 24 characters. to_chars
        // writes no terminator, so the length comes from the returned pointer.
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, number);
        return QByteArray(text, written.ptr - text);
    }
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QByteArray::number(value.toLongLong());
    default:
        return value.toString().toUtf8();
    }
}

} // namespace tivelmar
