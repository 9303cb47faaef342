/*
 * Turns numbers and dates into text and back by the rules of a locale passed in on each call,
 * keeping no state between calls. Both directions take the decimal separator from one helper and
 * the date layout from another, so what is written can be read back in the same locale. Number
 * conversion itself goes through std::to_chars and std::from_chars, which use a point whatever the
 * locale; the separator is swapped afterwards or beforehand. Parsers answer std::nullopt for text
 * they refuse and leave the error message to the caller, who can build it with the two message
 * functions.
 */
#include "storage/fieldkind.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace tivelmar::fieldtext {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString &text)
{
    // Only spaces and tabs are dropped, unlike QString::trimmed(): a line break stays in the text
    // and makes the parsers refuse it.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The locale's decimal separator as one character; Qt 6 returns it as a string.
QChar decimalSeparator(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

// The order of day, month and year and their separator, read off the locale's short format.
struct DatePattern {
    QString order; // e.g. "dMy"
    QChar separator = u'/';
    bool padDay = true;
    bool padMonth = true;
};

DatePattern datePattern(const QLocale &locale)
{
    DatePattern pattern;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    bool inQuote = false;
    bool separatorFound = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Quoted parts of a Qt date format are literal text, so a d, M or y inside them is not a
        // field. A doubled quote toggles twice and changes nothing.
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        const QChar letter = c == u'y' || c == u'M' || c == u'd' ? c : QChar();
        if (!letter.isNull()) {
            // The run length tells padding: "dd" pads the day to two digits, a single "d" does
            // not. Only the first run of each letter counts.
            qsizetype run = 1;
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            if (!pattern.order.contains(letter)) {
                pattern.order.append(letter);
                if (letter == u'd')
                    pattern.padDay = run >= 2;
                else if (letter == u'M')
                    pattern.padMonth = run >= 2;
            }
            // The loop's own ++i steps over the last letter of the run.
            i += run - 1;
        } else if (!separatorFound && !c.isLetter() && !pattern.order.isEmpty()) {
            pattern.separator = c;
            separatorFound = true;
        }
    }
    // Callers index the order by 0 to 2, so a format lacking one of the three fields falls back to
    // day, month, year.
    if (pattern.order.size() != 3)
        pattern.order = QStringLiteral("dMy");
    return pattern;
}

std::optional<int> readDigits(QStringView part)
{
    // The limit of four digits keeps the value at 9999 or less, so the sum below cannot overflow.
    // Signs and blanks are refused as non-digits.
    if (part.isEmpty() || part.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QString formatNumber(double value, const QLocale &locale)
{
    // Also catches negative zero, which std::to_chars would write as "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    // %g with 15 significant digits switches to the exponent exactly where the general format must:
    // 16 or more digits before the point, or a magnitude below 0.0001.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = text.indexOf(u'e');
    // std::to_chars writes a sign and at least two exponent digits: 1e+20 becomes "1E20" and 1e-05
    // becomes "1E-5".
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(u'-');
        if (exponent.startsWith(u'-') || exponent.startsWith(u'+'))
            exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        text = mantissa + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    text.replace(u'.', decimalSeparator(locale));
    return text;
}

QString formatNumber(double value, const QLocale &locale, int digits)
{
    // Padding is for whole numbers of up to 15 digits, which also keeps the cast to qint64 in
    // range. NaN differs from its own floor and so takes the general format too.
    if (digits <= 0 || value < 0 || value >= 1e15 || value != std::floor(value))
        return formatNumber(value, locale);
    return QString::number(qint64(value)).rightJustified(digits, u'0');
}

int formatNumberFixed(double value, char decimalSeparator, char *buffer)
{
    if (!std::isfinite(value))
        return 0;
    char *const end = buffer + fixedNumberChars;
    constexpr double exactWholeLimit = 9007199254740992.0; // 2^53
    // Up to 2^53 the cast to long long is exact, so all digits are written without rounding.
    if (value == std::trunc(value) && std::fabs(value) <= exactWholeLimit)
        return int(std::to_chars(buffer, end, static_cast<long long>(value)).ptr - buffer);
    // 15 significant digits as d.dddddddddddddde±x, then laid out around the separator.
    char scientific[32];
    // A precision of 14 counts the digits after the point; with the one before it that makes 15.
    const auto written =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 14);
    const char *p = scientific;
    char *out = buffer;
    if (*p == '-')
        *out++ = *p++;
    char digits[16];
    int count = 0;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    // Trailing zeros carry no value here; the layout below puts back those needed before the
    // separator. One digit is always left.
    while (count > 1 && digits[count - 1] == '0')
        --count;
    int exponent = 0;
    // p stands on the 'e'. std::from_chars takes a minus but refuses a plus, so a plus is stepped
    // over.
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
    const int wholeDigits = exponent + 1;
    // 0.00125 is 1.25e-03: digits "125", exponent -3, wholeDigits -2, so "0", the separator, two
    // zeros and "125".
    if (wholeDigits <= 0) {
        *out++ = '0';
        *out++ = decimalSeparator;
        out = std::fill_n(out, -wholeDigits, '0');
        out = std::copy_n(digits, count, out);
    } else if (wholeDigits >= count) {
        // 1.5e20 has digits "15" and wholeDigits 21, so 19 zeros follow and no separator is
        // written.
        out = std::copy_n(digits, count, out);
        out = std::fill_n(out, wholeDigits - count, '0');
    } else {
        // 1234.5 has digits "12345" and wholeDigits 4, so the separator goes between "1234" and
        // "5".
        out = std::copy_n(digits, wholeDigits, out);
        *out++ = decimalSeparator;
        out = std::copy_n(digits + wholeDigits, count - wholeDigits, out);
    }
    return int(out - buffer);
}

std::optional<double> parseNumber(const QString &text, const QLocale &locale)
{
    const QString trimmed = trimBlanks(text);
    // Unescaped, a point as separator would match any character in the pattern.
    const QString separator = QRegularExpression::escape(QString(decimalSeparator(locale)));
    // At least one digit must stand before or after the separator: with a comma, "1," and ",5"
    // pass, but "," and the grouped "1.234,5" do not.
    const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+(?:%1[0-9]*)?|%1[0-9]+)(?:[Ee][+-]?[0-9]+)?$").arg(separator));
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    QString plain = trimmed;
    plain.replace(decimalSeparator(locale), u'.');
    // std::from_chars refuses a leading plus, though it takes one in the exponent.
    if (plain.startsWith(u'+'))
        plain.remove(0, 1);
    const QByteArray latin = plain.toLatin1();
    double value = 0;
    const auto result = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // The pattern does not limit the magnitude: "1e999" matches, but is out of range for a double
    // and is refused here. The whole text must also have been consumed.
    if (result.ec != std::errc() || result.ptr != latin.constData() + latin.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isNumberCharacter(QChar c, const QLocale &locale)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e' ||
           c == decimalSeparator(locale);
}

std::optional<QChar> decimalSeparatorFor(QChar typed, const QLocale &locale)
{
    const QChar separator = decimalSeparator(locale);
    if ((typed == u'.' && separator == u',') || (typed == u',' && separator == u'.'))
        return separator;
    return std::nullopt;
}

bool isCodePunctuation(QChar c)
{
    return c == u' ' || c == u'.' || c == u'-' || c == u'/' || c == u'(' || c == u')';
}

QString formatDate(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    // The locale's order, separator and padding, always with a four-digit year so that the text
    // reads back as the same day.
    const DatePattern pattern = datePattern(locale);
    QStringList parts;
    // With order "dMy", separator "/" and both paddings on, 5 March 2024 gives "05/03/2024";
    // without padding it gives "5/3/2024".
    for (QChar letter : pattern.order) {
        if (letter == u'd')
            parts.append(pattern.padDay ? QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0'))
                                        : QString::number(date.day()));
        else if (letter == u'M')
            parts.append(pattern.padMonth ? QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0'))
                                          : QString::number(date.month()));
        else
            parts.append(QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')));
    }
    return parts.join(pattern.separator);
}

std::optional<QDate> parseDate(const QString &text, const QLocale &locale)
{
    const DatePattern pattern = datePattern(locale);
    // Empty parts are kept by split(), so "1//2024" still has three parts and is refused by
    // readDigits() for the empty one.
    const QStringList parts = trimBlanks(text).split(pattern.separator);
    if (parts.size() != 3)
        return std::nullopt;
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> number = readDigits(parts.at(i));
        if (!number)
            return std::nullopt;
        // The number of digits typed decides the year, not its value: "49" gives 2049 and "50"
        // gives 1950, while "0049" is the year 49.
        const QChar letter = pattern.order.at(i);
        if (letter == u'd')
            day = *number;
        else if (letter == u'M')
            month = *number;
        else if (parts.at(i).size() <= 2)
            year = *number < 50 ? 2000 + *number : 1900 + *number; // fixed window: no dependence on today
        else
            year = *number;
    }
    // QDate does the calendar check, so 31 April, month 13 or a 29 February outside a leap year is
    // refused here.
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid())
        return std::nullopt;
    return date;
}

QString invalidNumberMessage(const QString &text, const QString &fieldName)
{
    // Both texts go in with one arg() call, so a "%2" typed by the user is not taken for a
    // placeholder.
    return QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, fieldName);
}

QString invalidDateMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

} // namespace tivelmar::fieldtext
