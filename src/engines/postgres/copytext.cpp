#include "engines/postgres/copytext.h"

#include "engines/postgres/pgresult.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tivelmar::copytext {

void appendValue(QByteArray &row, const QVariant &value)
{
    bool isNull = false;
    const QByteArray text = PgResult::parameterText(value, &isNull);
    if (isNull) {
        row += "\\N";
        return;
    }
    // Most values hold nothing to escape: they go in whole.
    const auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(text.cbegin(), text.cend(), special)) {
        row += text;
        return;
    }
    row.reserve(row.size() + 2 * text.size());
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

void split(QByteArrayView line, QList<QByteArrayView> &fields, QByteArray &scratch)
{
    if (line.endsWith('\n'))
        line.chop(1);
    fields.clear();
    // Unescaped text is never longer than the line: the views into scratch stay where they are.
    // resize keeps the room of the rows before (clear would give it back at every row).
    scratch.resize(0);
    scratch.reserve(2 * line.size() + 64);
    const char *const begin = line.data();
    const qsizetype size = line.size();
    // Most rows hold no escape at all: then a field is a run up to the next tab.
    const char *nextEscape = static_cast<const char *>(std::memchr(begin, '\\', size_t(size)));
    qsizetype start = 0;
    while (true) {
        const void *tab = std::memchr(begin + start, '\t', size_t(size - start));
        const qsizetype end = tab ? static_cast<const char *>(tab) - begin : size;
        const bool escaped = nextEscape && nextEscape < begin + end;
        if (escaped)
            nextEscape = static_cast<const char *>(
                end < size ? std::memchr(begin + end, '\\', size_t(size - end)) : nullptr);
        const QByteArrayView field = line.sliced(start, end - start);
        if (field == "\\N") {
            fields.append(QByteArrayView());
        } else if (!escaped) {
            fields.append(field);
        } else {
            const qsizetype from = scratch.size();
            for (qsizetype i = 0; i < field.size(); ++i) {
                const char c = field.at(i);
                if (c != '\\' || i + 1 >= field.size()) {
                    scratch += c;
                    continue;
                }
                const char next = field.at(++i);
                switch (next) {
                case 't':
                    scratch += '\t';
                    break;
                case 'n':
                    scratch += '\n';
                    break;
                case 'r':
                    scratch += '\r';
                    break;
                case 'b':
                    scratch += '\b';
                    break;
                case 'f':
                    scratch += '\f';
                    break;
                case 'v':
                    scratch += '\v';
                    break;
                default:
                    if (next >= '0' && next <= '7') {
                        int code = next - '0';
                        for (int digits = 1; digits < 3 && i + 1 < field.size() && field.at(i + 1) >= '0' &&
                                             field.at(i + 1) <= '7';
                             ++digits)
                            code = code * 8 + (field.at(++i) - '0');
                        scratch += char(code);
                    } else {
                        scratch += next;
                    }
                }
            }
            fields.append(QByteArrayView(scratch.constData() + from, scratch.size() - from));
            scratch += '\0';
        }
        if (end >= line.size())
            break;
        start = end + 1;
    }
}

QVariant storedValue(QByteArrayView field, bool isNumber, bool utf8Text)
{
    if (field.isNull())
        return {};
    if (isNumber)
        return number(field);
    if (utf8Text)
        return field.toByteArray();
    return QString::fromUtf8(field);
}

storage::StoredValue storedView(QByteArrayView field, bool isNumber)
{
    storage::StoredValue seen;
    if (field.isNull())
        return seen;
    if (isNumber) {
        seen.type = storage::StoredValue::Type::Real;
        seen.real = number(field);
        return seen;
    }
    seen.type = storage::StoredValue::Type::Text;
    seen.bytes = field;
    return seen;
}

double number(QByteArrayView text)
{
    // from_chars reads the digits, inf, infinity and nan in any letter case, and never looks at
    // the locale (strtod would want a decimal comma under a Brazilian LC_NUMERIC).
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace tivelmar::copytext
