/*
 * Converts values to and from the text format of PostgreSQL's COPY, one row at a time. appendValue
 * writes a single value and adds no tab or newline, so its caller puts in the separators. fields
 * splits a line and undoes the escapes, and storedValue turns one of those pieces into what a
 * table file holds. A blank is \N on the line and std::nullopt after splitting, which keeps it
 * apart from an empty text.
 */
#include "data/postgres/copytext.h"

#include "data/postgres/pgresult.h"

namespace tivelmar::copytext {

void appendValue(QByteArray &row, const QVariant &value)
{
    bool isNull = false;
    const QByteArray text = PgResult::parameterText(value, &isNull);
    if (isNull) {
        row += "\\N";
        return;
    }
    row.reserve(row.size() + text.size());
    // Doubling the backslash keeps a text that happens to read \N from coming back as a blank.
    for (const char c : text) {
        switch (c) {
        case '\\':
            row += "\\\\";
            break;
        case '\t':
            row += "\\t";
            break;
        case '\n':
            row += "\\n";
            break;
        case '\r':
            row += "\\r";
            break;
        default:
            row += c;
        }
    }
}

QList<std::optional<QByteArray>> fields(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    QList<std::optional<QByteArray>> result;
    QByteArray field;
    // True once the field has held a real escape. The input \\N unescapes to the same two
    // characters as the blank mark, and only this flag tells them apart in finish.
    bool escaped = false;
    const auto finish = [&] {
        result.append(field == "\\N" && !escaped ? std::nullopt : std::optional<QByteArray>(field));
        field.clear();
        escaped = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '\t') {
            finish();
            continue;
        }
        if (c != '\\' || i + 1 >= line.size()) {
            field += c;
            continue;
        }
        const char next = line.at(++i);
        if (next == 'N' && field.isEmpty() && (i + 1 == line.size() || line.at(i + 1) == '\t')) {
            field = "\\N"; // a blank, unless more follows
            continue;
        }
        escaped = true;
        switch (next) {
        case 't':
            field += '\t';
            break;
        case 'n':
            field += '\n';
            break;
        case 'r':
            field += '\r';
            break;
        case 'b':
            field += '\b';
            break;
        case 'f':
            field += '\f';
            break;
        case 'v':
            field += '\v';
            break;
        default:
            if (next >= '0' && next <= '7') {
                int code = next - '0';
                // At most three octal digits in all: \101 gives 1*64 + 0*8 + 1 = 65, the letter A.
                for (int digits = 1;
                     digits < 3 && i + 1 < line.size() && line.at(i + 1) >= '0' && line.at(i + 1) <= '7';
                     ++digits)
                    code = code * 8 + (line.at(++i) - '0');
                field += char(code);
            } else {
                field += next;
            }
        }
    }
    // No tab follows the last field; an empty line gives one empty field.
    finish();
    return result;
}

QVariant storedValue(const std::optional<QByteArray> &field, bool isNumber)
{
    if (!field)
        return {};
    if (isNumber)
        return PgResult::fromText(field->constData(), int(field->size()), 701); // double precision
    return QString::fromUtf8(*field);
}

} // namespace tivelmar::copytext
