/*
 * Turns stored rows into CSV: UTF-8 with a byte-order mark, semicolons between cells, a decimal
 * comma and CR LF after each line. Callers write the header, then the rows, then call finish.
 * writeRow hands each value to the base class's writeValue, and the private write functions, open
 * to that base as a friend, put the cell's text into m_buffer. The buffer goes to the device
 * between rows once it holds 256 KiB; what remains after the last row is written only by finish.
 */
#include "csvwriter.h"

#include "core/diskspace.h"
#include "core/errors.h"
#include "storage/fieldkind.h"

#include <QDate>
#include <QFileDevice>
#include <QIODevice>
#include <array>
#include <cstring>

namespace tivelmar::dbtool {

namespace {

using storage::StoredValue;

constexpr qsizetype flushAt = 256 * 1024;

// Bytes 0x80 to 0xBF, which in UTF-8 occur only after the first byte of a sequence.
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The code point of the (valid) UTF-8 sequence at p.
char32_t codePointAt(const unsigned char *p)
{
    if (*p < 0x80)
        return *p;
    // The first byte tells how many follow, and the mask keeps its payload bits. For C2 A0, extra
    // is 1, C2 & 1F is 2, and (2 << 6) | 20 hex gives U+00A0. The following bytes are read
    // unchecked, hence the need for valid text.
    const int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : 1;
    char32_t code = *p & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
        code = (code << 6) | (p[i] & 0x3F);
    return code;
}

bool isSpaceAt(const unsigned char *p)
{
    return QChar::isSpace(codePointAt(p));
}

// The text must not be empty. Steps back from the last byte to the start of its sequence, so that
// a no-break space at the end is seen as well as a plain one.
bool endsWithSpace(QByteArrayView text)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *last = begin + text.size() - 1;
    while (last > begin && isContinuation(*last))
        --last;
    return isSpaceAt(last);
}

// What a byte asks of the cell it is in: quotes around it, or a rewrite of the byte itself.
constexpr unsigned char needsQuotes = 1;
constexpr unsigned char needsRewrite = 2;
// Built at compile time, so that putText needs one lookup per byte. A quote mark carries both
// marks: it is doubled, and its cell is quoted.
constexpr std::array<unsigned char, 256> cellMarks = [] {
    std::array<unsigned char, 256> marks{};
    marks[';'] = marks['\n'] = marks['\r'] = needsQuotes;
    marks['"'] = needsQuotes | needsRewrite;
    marks[0] = needsRewrite;
    return marks;
}();

// Standard output may be a file on a disk that has filled up: said so in plain words.
QString writeFailure(const QIODevice &out)
{
    if (const auto *file = qobject_cast<const QFileDevice *>(&out); file && file->handle() >= 0)
        return diskspace::writeFailure(file->handle(), file->errorString());
    return out.errorString();
}

} // namespace

CsvWriter::CsvWriter(QIODevice &out, QString fileName, QList<ExportColumn> columns)
    : ExportWriter(std::move(fileName), std::move(columns))
    , m_out(out)
{
    // Flushing happens only between rows, so a row that starts just under flushAt still has 64 KiB
    // before the buffer must grow.
    m_buffer.resize(flushAt + 64 * 1024);
}

void CsvWriter::writeHeader()
{
    put("\xEF\xBB\xBF");
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (i > 0)
            put(';');
        putText(m_columns.at(i).name);
    }
    put("\r\n");
}

void CsvWriter::writeRow(qint64 key, std::span<const StoredValue> values)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (i > 0)
            put(';');
        // A record with fewer values than columns keeps its separators: two values in four columns
        // give "a;b;;".
        if (size_t(i) < values.size())
            writeValue(int(i), values[i], key);
    }
    put("\r\n");
    flushIfFull();
}

void CsvWriter::writeDate(int, QDate day)
{
    char text[24];
    put(QByteArrayView(text, dayText(day, text)));
}

// Uses put rather than putText, which would set an apostrophe before a minus sign and make the
// number text.
void CsvWriter::writeNumber(int, double number)
{
    char text[fieldtext::fixedNumberChars];
    put(QByteArrayView(text, fieldtext::formatNumberFixed(number, ',', text)));
}

void CsvWriter::writeStored(int, const StoredValue &value, qint64)
{
    switch (value.type) {
    case StoredValue::Type::Null:
        break;
    case StoredValue::Type::Integer:
        put(QByteArray::number(value.integer));
        break;
    case StoredValue::Type::Real: {
        char text[fieldtext::fixedNumberChars];
        put(QByteArrayView(text, fieldtext::formatNumberFixed(value.real, ',', text)));
        break;
    }
    case StoredValue::Type::Text:
    case StoredValue::Type::Blob:
        putText(value.bytes);
        break;
    }
}

void CsvWriter::putText(const QString &text)
{
    putText(QByteArrayView(text.toUtf8()));
}

void CsvWriter::putText(QByteArrayView utf8, bool validUtf8)
{
    if (utf8.isEmpty())
        return;
    if (!validUtf8 && !utf8.isValidUtf8()) {
        // The converted text is valid UTF-8, so the second call passes this test and goes no
        // deeper.
        putText(QString::fromUtf8(utf8)); // each bad sequence becomes U+FFFD
        return;
    }
    // A spreadsheet runs a cell that starts like a formula; the apostrophe makes it plain text.
    const bool formula = std::memchr("=+-@\t\r", utf8.front(), 6) != nullptr;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    // A leading tab or carriage return counts as a formula start and gets the apostrophe before
    // it, so it no longer needs quotes for being a space in front.
    bool quote = (!formula && isSpaceAt(bytes)) || endsWithSpace(utf8);
    unsigned char seen = 0;
    for (const char c : utf8)
        seen |= cellMarks[static_cast<unsigned char>(c)];
    quote = quote || (seen & needsQuotes) != 0;
    const bool special = (seen & needsRewrite) != 0;
    // The quotes enclose the apostrophe too: ="x" comes out as "'=""x""".
    if (quote)
        put('"');
    if (formula)
        put('\'');
    if (!special) {
        put(utf8);
    } else {
        for (const char c : utf8) {
            if (c == '"')
                put("\"\"");
            else if (c == '\0')
                put("\xEF\xBF\xBD");
            else
                put(c);
        }
    }
    if (quote)
        put('"');
}

// m_used moves on at once, so the caller must fill all the bytes it asked for, and do so before
// the next call, which may move the buffer. With 327680 bytes, 300000 of them used, a request for
// 50000 doubles the buffer to 655360.
char *CsvWriter::room(qsizetype bytes)
{
    if (m_used + bytes > m_buffer.size())
        m_buffer.resize(std::max(2 * m_buffer.size(), m_used + bytes));
    char *at = m_buffer.data() + m_used;
    m_used += bytes;
    return at;
}

void CsvWriter::put(QByteArrayView bytes)
{
    std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
}

void CsvWriter::flushIfFull()
{
    if (m_used >= flushAt)
        finish();
}

void CsvWriter::finish()
{
    if (m_used == 0)
        return;
    if (m_out.write(m_buffer.constData(), m_used) != m_used)
        throw Exception(QStringLiteral("Cannot write the export: %1").arg(writeFailure(m_out)));
    // Reached only after a complete write. The buffer keeps its size for the next rows, and a
    // second finish does nothing.
    m_used = 0;
}

} // namespace tivelmar::dbtool
