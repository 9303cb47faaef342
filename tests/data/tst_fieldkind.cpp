/*
 * Checks the conversions between field values and the text people see and type: numbers in a
 * general and a fixed form, dates in the locale's short form, the filter for single typed
 * characters and the refusal messages. Each test but the last takes its cases from a table of rows
 * and calls fieldtext functions directly, with no database. Writing and reading are also tied
 * together, since formatted numbers and dates must be accepted by the matching parse function
 * under the same locale. The tests share only two constant locales, so they can run in any order.
 */
#include "storage/fieldkind.h"

#include <QTest>
#include <cmath>

using namespace tivelmar;

// The _data slots only fill tables, and the slot named without the suffix does the checking. A
// column's type in addColumn must match both the values streamed into the row and the type named
// in QFETCH.
class TestFieldKind : public QObject {
    Q_OBJECT
private slots:
    void formatNumberUsesGeneralFormat_data();
    void formatNumberUsesGeneralFormat();
    void fixedNumberNeverUsesExponent_data();
    void fixedNumberNeverUsesExponent();
    void parseNumberAcceptsOnlyPlainNumbers_data();
    void parseNumberAcceptsOnlyPlainNumbers();
    void formattedNumberReadsBackTheSame_data();
    void formattedNumberReadsBackTheSame();
    void numberBoxTakesOnlyNumberCharacters_data();
    void numberBoxTakesOnlyNumberCharacters();
    void theOtherSeparatorTypesTheLocalesOwn_data();
    void theOtherSeparatorTypesTheLocalesOwn();
    void formatDateFollowsLocaleShortFormat_data();
    void formatDateFollowsLocaleShortFormat();
    void parseDateFollowsLocaleOrder_data();
    void parseDateFollowsLocaleOrder();
    void refusalMessagesNameTextAndField();
};

// The pair is chosen for its opposite habits: pt_BR writes a decimal comma and the day first,
// en_US a decimal point and the month first. Both are named explicitly so that results do not
// depend on the system's settings.
static const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
static const QLocale enUS(QLocale::English, QLocale::UnitedStates);

// The rule these rows fix is 15 significant digits, with an exponent once the rounded number needs
// more than 15 whole digits or lies below 0.0001. The exponent is written as E with neither a plus
// sign nor leading zeros, and the whole part is never grouped.
void TestFieldKind::formatNumberUsesGeneralFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << ptBR << 0.0 << "0";
    // Negative zero compares equal to zero but carries a sign bit, which must not show as "-0".
    QTest::newRow("negative zero") << ptBR << -0.0 << "0";
    QTest::newRow("integer") << ptBR << 42.0 << "42";
    QTest::newRow("decimal comma") << ptBR << 1.5 << "1,5";
    QTest::newRow("decimal point") << enUS << 1.5 << "1.5";
    QTest::newRow("negative") << ptBR << -72.25 << "-72,25";
    QTest::newRow("no group separators") << ptBR << 1234567.0 << "1234567";
    QTest::newRow("fifteen digits stay fixed") << ptBR << 999999999999999.0 << "999999999999999";
    QTest::newRow("cpf without leading zero") << ptBR << 12345678909.0 << "12345678909";
    // Rounding 1.234567890123456 to 15 significant digits turns the final 56 into 6, hence
    // 1,23456789012346, and the exponent 15 is just past the limit for fixed notation.
    QTest::newRow("sixteen digits use exponent") << ptBR << 1234567890123456.0 << "1,23456789012346E15";
    QTest::newRow("exponent in en_US") << enUS << 1234567890123456.0 << "1.23456789012346E15";
    // The form is chosen after rounding: the value has 15 whole digits, but at 15 significant
    // digits it becomes 10 to the 15th and so takes an exponent.
    QTest::newRow("rounds to sixteen digits") << ptBR << 999999999999999.9 << "1E15";
    QTest::newRow("fifteen significant digits") << ptBR << 0.1234567890123456 << "0,123456789012346";
    QTest::newRow("one over three") << ptBR << 1.0 / 3.0 << "0,333333333333333";
    QTest::newRow("smallest fixed magnitude") << ptBR << 0.0001 << "0,0001";
    QTest::newRow("below 0.0001 uses exponent") << ptBR << 0.00001 << "1E-5";
    QTest::newRow("negative small") << ptBR << -0.000012345 << "-1,2345E-5";
    QTest::newRow("large exponent") << ptBR << 1e300 << "1E300";
    // The sum is stored as roughly 0.30000000000000004; cutting at 15 digits hides that tail.
    QTest::newRow("binary fraction shown short") << ptBR << 0.1 + 0.2 << "0,3";
}

void TestFieldKind::formatNumberUsesGeneralFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fieldtext::formatNumber(value, locale), expected);
}

// Whole numbers up to 2^53 in size keep all their digits, even sixteen of them, while the rest are
// rounded to 15 significant digits and padded with zeros instead of taking an exponent.
void TestFieldKind::fixedNumberNeverUsesExponent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("decimal comma") << -72.25 << "-72,25";
    QTest::newRow("2^53 whole") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("negative 2^53 whole") << -9007199254740992.0 << "-9007199254740992";
    QTest::newRow("sixteen digits whole") << 1234567890123456.0 << "1234567890123456";
    // Fifteen digits, 123456789012346, are kept and five zeros fill the remaining places. Beyond
    // 2^53 a double cannot hold every whole number, so further digits would promise more than it
    // knows.
    QTest::newRow("past 2^53: fifteen digits") << 12345678901234567890.0 << "12345678901234600000";
    QTest::newRow("large power of ten") << 1e20 << "100000000000000000000";
    QTest::newRow("fifteen significant digits") << 0.1234567890123456 << "0,123456789012346";
    QTest::newRow("small, no exponent") << 0.00001 << "0,00001";
    QTest::newRow("negative small") << -0.000012345 << "-0,000012345";
    // This one has a fraction, so the rule for whole numbers does not apply and it rounds up to a
    // one with fifteen zeros.
    QTest::newRow("fraction rounds up to whole") << 999999999999999.9 << "1000000000000000";
    QTest::newRow("binary fraction shown short") << 0.1 + 0.2 << "0,3";
    QTest::newRow("fraction beside a large whole part") << 123456789.125 << "123456789,125";
    // Infinities and NaN have no digits to write, so the result is an empty text of length 0.
    QTest::newRow("infinite") << qInf() << "";
    QTest::newRow("negative infinite") << -qInf() << "";
    QTest::newRow("not a number") << qQNaN() << "";
}

void TestFieldKind::fixedNumberNeverUsesExponent()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    // The caller owns the buffer, which must have room for fixedNumberChars characters. Only the
    // returned length says how much of it was filled, so the text is built from that and not by
    // looking for a terminating zero.
    char buffer[fieldtext::fixedNumberChars];
    const int length = fieldtext::formatNumberFixed(value, ',', buffer);
    QCOMPARE(QString::fromLatin1(buffer, length), expected);
}

// The whole text, apart from blanks around it, has to be a number. The last column is only a
// filler where valid is false.
void TestFieldKind::parseNumberAcceptsOnlyPlainNumbers_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    QTest::newRow("digits") << ptBR << "123" << true << 123.0;
    QTest::newRow("leading zeros") << ptBR << "01234567890" << true << 1234567890.0;
    QTest::newRow("decimal comma") << ptBR << "1,75" << true << 1.75;
    QTest::newRow("decimal point in en_US") << enUS << "1.75" << true << 1.75;
    // The point is not skipped as a group separator, which would silently turn 1.75 into 175. For
    // the same reason "1.000,5" is refused further down.
    QTest::newRow("point refused in pt_BR") << ptBR << "1.75" << false << 0.0;
    QTest::newRow("comma refused in en_US") << enUS << "1,75" << false << 0.0;
    QTest::newRow("blanks around") << ptBR << "  -3,5\t " << true << -3.5;
    QTest::newRow("plus sign") << ptBR << "+7" << true << 7.0;
    QTest::newRow("trailing separator") << ptBR << "5," << true << 5.0;
    QTest::newRow("leading separator") << ptBR << ",5" << true << 0.5;
    QTest::newRow("exponent") << ptBR << "1,5E3" << true << 1500.0;
    QTest::newRow("lower exponent with sign") << ptBR << "25e-2" << true << 0.25;
    QTest::newRow("exponent plus") << ptBR << "2E+2" << true << 200.0;
    // Reading must not stop at the hyphen and return 12345; a valid start does not make the text a
    // number.
    QTest::newRow("postal code with hyphen") << ptBR << "12345-678" << false << 0.0;
    QTest::newRow("two separators") << ptBR << "1,2,3" << false << 0.0;
    QTest::newRow("separator alone") << ptBR << "," << false << 0.0;
    QTest::newRow("sign alone") << ptBR << "-" << false << 0.0;
    QTest::newRow("exponent without digits") << ptBR << "1E" << false << 0.0;
    QTest::newRow("blank inside") << ptBR << "1 000" << false << 0.0;
    QTest::newRow("group separator") << ptBR << "1.000,5" << false << 0.0;
    QTest::newRow("letters") << ptBR << "abc" << false << 0.0;
    QTest::newRow("parenthesis") << ptBR << "(5)" << false << 0.0;
    QTest::newRow("hex") << ptBR << "0x10" << false << 0.0;
    QTest::newRow("infinity word") << ptBR << "inf" << false << 0.0;
    // The form is correct but the value is too large for a double, so it is refused rather than
    // returned as infinity.
    QTest::newRow("overflow") << ptBR << "1E999" << false << 0.0;
    // These are decimal digits in Unicode, yet only 0 to 9 count here.
    QTest::newRow("arabic-indic digits") << ptBR << QString::fromUtf8("\u0661\u0662") << false << 0.0;
    QTest::newRow("blanks only") << ptBR << "   " << false << 0.0;
}

void TestFieldKind::parseNumberAcceptsOnlyPlainNumbers()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    const std::optional<double> parsed = fieldtext::parseNumber(text, locale);
    // Validity is compared first, so the value is read only when the optional is known to hold
    // one.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, expected);
}

// The values have few significant digits on purpose. One that needs more than 15 would lose its
// tail in formatting: 0.1 + 0.2 is written as 0,3 and comes back as 0.3. The last two rows take
// the exponent form, such as 1,5E20.
void TestFieldKind::formattedNumberReadsBackTheSame_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::newRow("pt_BR fraction") << ptBR << 1234.5678;
    QTest::newRow("en_US fraction") << enUS << 1234.5678;
    QTest::newRow("pt_BR exponent") << ptBR << 1.5e20;
    QTest::newRow("pt_BR negative exponent") << ptBR << -2.5e-7;
}

void TestFieldKind::formattedNumberReadsBackTheSame()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    const std::optional<double> parsed =
        fieldtext::parseNumber(fieldtext::formatNumber(value, locale), locale);
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, value);
}

// The filter accepts what parseNumber() can use inside a number: digits, signs, either case of E
// and the locale's own separator. A blank is refused here although parseNumber() allows blanks
// around a number.
void TestFieldKind::numberBoxTakesOnlyNumberCharacters_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("character");
    QTest::addColumn<bool>("accepted");

    // The rows are named "digit 0" to "digit 9", so a failure tells which digit was refused.
    for (char digit = '0'; digit <= '9'; ++digit)
        QTest::addRow("digit %c", digit) << ptBR << QChar(QLatin1Char(digit)) << true;
    QTest::newRow("plus") << ptBR << QChar(u'+') << true;
    QTest::newRow("minus") << ptBR << QChar(u'-') << true;
    QTest::newRow("E") << ptBR << QChar(u'E') << true;
    QTest::newRow("e") << ptBR << QChar(u'e') << true;
    QTest::newRow("comma in pt_BR") << ptBR << QChar(u',') << true;
    QTest::newRow("point in pt_BR") << ptBR << QChar(u'.') << false;
    QTest::newRow("point in en_US") << enUS << QChar(u'.') << true;
    QTest::newRow("comma in en_US") << enUS << QChar(u',') << false;
    QTest::newRow("parenthesis") << ptBR << QChar(u'(') << false;
    QTest::newRow("other letter") << ptBR << QChar(u'a') << false;
    QTest::newRow("D") << ptBR << QChar(u'D') << false;
    QTest::newRow("blank") << ptBR << QChar(u' ') << false;
    QTest::newRow("superscript two") << ptBR << QChar(u'\u00B2') << false;
}

// Each character is judged alone, without its place in the text. "1,2,3" would therefore pass one
// character at a time, and it is parseNumber() that has to refuse the whole.
void TestFieldKind::numberBoxTakesOnlyNumberCharacters()
{
    QFETCH(QLocale, locale);
    QFETCH(QChar, character);
    QFETCH(bool, accepted);
    QCOMPARE(fieldtext::isNumberCharacter(character, locale), accepted);
}

// Typing 1.5 under pt_BR is meant to give 1,5: the point is answered with a comma, although the
// filter above refuses the point itself. The locale's own separator and all other characters get
// no replacement.
void TestFieldKind::theOtherSeparatorTypesTheLocalesOwn_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<QString>("separator"); // empty: the character types as it is

    QTest::newRow("point in pt_BR") << ptBR << QChar(u'.') << ",";
    QTest::newRow("comma in pt_BR") << ptBR << QChar(u',') << "";
    QTest::newRow("comma in en_US") << enUS << QChar(u',') << ".";
    QTest::newRow("point in en_US") << enUS << QChar(u'.') << "";
    QTest::newRow("digit") << ptBR << QChar(u'4') << "";
    QTest::newRow("hyphen") << ptBR << QChar(u'-') << "";
}

void TestFieldKind::theOtherSeparatorTypesTheLocalesOwn()
{
    QFETCH(QLocale, locale);
    QFETCH(QChar, typed);
    QFETCH(QString, separator);
    const std::optional<QChar> got = fieldtext::decimalSeparatorFor(typed, locale);
    // An empty optional becomes an empty string, which matches the rows where nothing is replaced.
    QCOMPARE(got ? QString(*got) : QString(), separator);
}

void TestFieldKind::formatDateFollowsLocaleShortFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pt_BR") << ptBR << QDate(2025, 3, 5) << "05/03/2025";
    // Day and month stay unpadded as the locale has them, but the year is written in full so that
    // the century is not lost.
    QTest::newRow("en_US with four-digit year") << enUS << QDate(2025, 3, 5) << "3/5/2025";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QDate(2025, 3, 5) << "05.03.2025";
    QTest::newRow("sv_SE year first")
        << QLocale(QLocale::Swedish, QLocale::Sweden) << QDate(2025, 3, 5) << "2025-03-05";
    QTest::newRow("invalid date is empty") << ptBR << QDate() << "";
}

void TestFieldKind::formatDateFollowsLocaleShortFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(fieldtext::formatDate(date, locale), expected);
    // The formatted text must also read back as the same date. The invalid date is left out
    // because its text is empty, and parseDate() refuses empty text.
    if (date.isValid())
        QCOMPARE(fieldtext::parseDate(expected, locale), std::optional<QDate>(date));
}

// Order and separator come from the locale, while padding and surrounding blanks do not matter.
// The same text, 05/03/2025, is 5 March under pt_BR and 3 May under en_US.
void TestFieldKind::parseDateFollowsLocaleOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: refused

    QTest::newRow("pt_BR day first") << ptBR << "05/03/2025" << QDate(2025, 3, 5);
    QTest::newRow("pt_BR unpadded") << ptBR << "5/3/2025" << QDate(2025, 3, 5);
    QTest::newRow("pt_BR blanks around") << ptBR << " 05/03/2025 " << QDate(2025, 3, 5);
    QTest::newRow("en_US month first") << enUS << "05/03/2025" << QDate(2025, 5, 3);
    // A year of two digits is given a century: 25 becomes 2025 here and 87 becomes 1987 in the
    // next row.
    QTest::newRow("two-digit year") << ptBR << "05/03/25" << QDate(2025, 3, 5);
    QTest::newRow("two-digit year last century") << ptBR << "05/03/87" << QDate(1987, 3, 5);
    QTest::newRow("leap day") << ptBR << "29/02/2024" << QDate(2024, 2, 29);
    // A day that the month does not have is refused, not carried over into March.
    QTest::newRow("31 February refused") << ptBR << "31/02/2025" << QDate();
    QTest::newRow("29 February of common year") << ptBR << "29/02/2025" << QDate();
    QTest::newRow("month 13") << ptBR << "01/13/2025" << QDate();
    QTest::newRow("day zero") << ptBR << "00/01/2025" << QDate();
    QTest::newRow("wrong separator") << ptBR << "05-03-2025" << QDate();
    QTest::newRow("two parts") << ptBR << "05/03" << QDate();
    QTest::newRow("four parts") << ptBR << "05/03/20/25" << QDate();
    QTest::newRow("letters") << ptBR << "cinco/03/2025" << QDate();
    QTest::newRow("signed part") << ptBR << "+5/03/2025" << QDate();
    QTest::newRow("empty") << ptBR << "" << QDate();
}

void TestFieldKind::parseDateFollowsLocaleOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const std::optional<QDate> parsed = fieldtext::parseDate(text, locale);
    // An invalid expected date doubles as the sign for refusal, so no separate column is needed.
    QCOMPARE(parsed.has_value(), expected.isValid());
    if (parsed)
        QCOMPARE(*parsed, expected);
}

// The messages are compared in full, quotes included. The one for numbers names the field; the one
// for dates has only the text.
void TestFieldKind::refusalMessagesNameTextAndField()
{
    QCOMPARE(fieldtext::invalidNumberMessage(QStringLiteral("12345-678"), QStringLiteral("Cep")),
             QStringLiteral("'12345-678' is not a valid floating point value for field 'Cep'"));
    QCOMPARE(fieldtext::invalidDateMessage(QStringLiteral("31/02/2025")),
             QStringLiteral("'31/02/2025' is not a valid date"));
    // Placeholders inside the text are not filled a second time.
    QCOMPARE(fieldtext::invalidNumberMessage(QStringLiteral("%2"), QStringLiteral("Cep")),
             QStringLiteral("'%2' is not a valid floating point value for field 'Cep'"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFieldKind)
#include "tst_fieldkind.moc"
