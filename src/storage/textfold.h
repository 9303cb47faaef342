#pragma once

#include <QString>

namespace tivelmar::textfold {

/// A code point as searches and alphabetical orders compare it: letter case and accents aside
/// ("Á" and "á" give "a", "Ç" gives "c"). 0 for a combining mark, which such comparisons drop,
/// so that a letter and its accent stored as two characters compare as the accented letter.
char32_t folded(char32_t c);
/// The text with every code point folded and combining marks dropped ("Conceição Ávila" gives
/// "conceicao avila").
QString folded(const QString &text);

/// The month a text names (1 to 12), letter case, accents and outer blanks aside ("março",
/// "MARCO" give 3); 0 when it names none.
int monthNumber(const QString &text);
/// The twelve month names folded, January first.
const QStringList &foldedMonthNames();

/// The characters below U+0250 that fold to another single character, and what each folds to,
/// in the same order, for an engine that folds with a character translation (PostgreSQL's
/// translate()): translatedFrom() ends with the combining diacritical marks (U+0300 to U+036F),
/// which have no counterpart in translatedTo() and so are dropped.
QString translatedFrom();
QString translatedTo();

} // namespace tivelmar::textfold
