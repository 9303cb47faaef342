#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

namespace tivelmar {

/// The three kinds of field a table file holds. Every field may be blank.
enum class FieldKind { Number, Text, Date };

/// Text forms of field values, in a given locale. Pure functions.
namespace fieldtext {

/// The size of a text field declared without one.
inline constexpr int defaultTextSize = 20;

/// General number format: at most 15 significant digits, the locale's decimal separator, no
/// thousands separators; exponent notation ("E", sign only when negative) when more than 15 digits
/// stand before the separator or the magnitude is below 0.0001 (zero shows as "0").
QString formatNumber(double value, const QLocale &locale);
/// As formatNumber, but a whole number from 0 to 15 digits is written with at least `digits`
/// digits, leading zeros included (a CEP's 8: 1310100 gives "01310100"); digits 0 is formatNumber.
QString formatNumber(double value, const QLocale &locale, int digits);
/// The room formatNumberFixed needs at most (the longest double in fixed notation, and a sign).
inline constexpr int fixedNumberChars = 400;
/// Fixed notation, for files a spreadsheet reads (the windows show formatNumber): a whole number
/// a double holds exactly (magnitude up to 2^53) with all its digits, any other number rounded to
/// 15 significant digits; never an exponent, no thousands separators, decimalSeparator (one ASCII
/// character) before the fraction. Writes ASCII into buffer (fixedNumberChars long) and answers
/// the length; 0, writing nothing, for an infinite or NaN value.
int formatNumberFixed(double value, char decimalSeparator, char *buffer);
/// Reads a number typed in the locale; std::nullopt when the text is not a number.
/// (Empty text is handled by the caller: it blanks the field.)
std::optional<double> parseNumber(const QString &text, const QLocale &locale);
/// Whether a number box takes this character while typing.
bool isNumberCharacter(QChar c, const QLocale &locale);
/// The locale's decimal separator for a typed point where the locale's is a comma, and for a
/// typed comma where it is a point (the keypad's decimal key gives one or the other); nullopt
/// for any other character.
std::optional<QChar> decimalSeparatorFor(QChar typed, const QLocale &locale);
/// The punctuation people write codes with (blank, ".", "-", "/", "(", ")"), which a box on a
/// punctuated code drops.
bool isCodePunctuation(QChar c);

/// The locale's short date format ("dd/MM/yyyy" in pt_BR).
QString formatDate(const QDate &date, const QLocale &locale);
/// Reads a date in the locale's short date format (day, month, year order and separator);
/// std::nullopt for an invalid day or text.
std::optional<QDate> parseDate(const QString &text, const QLocale &locale);

/// "'%1' is not a valid floating point value for field '%2'"
QString invalidNumberMessage(const QString &text, const QString &fieldName);
/// "'%1' is not a valid date"
QString invalidDateMessage(const QString &text);

} // namespace fieldtext
} // namespace tivelmar
