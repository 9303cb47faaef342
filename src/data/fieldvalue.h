#pragma once

#include <QString>
#include <QVariant>

namespace tivelmar {

class TField;

namespace fieldvalue {

/// A value as the field holds it: a number (finite double), a date, a text cut to the field's
/// size and cleaned (see cleanText), or null for blank. Throws EConvertError with the kind's
/// refusal message when the value does not fit the kind.
QVariant normalized(const TField &field, const QVariant &value);

/// Text as a table file may keep it: NUL characters dropped (they cut text short in other
/// programs and exports), a lone surrogate (half of a character, from a broken paste) replaced
/// by U+FFFD.
QString cleanText(const QString &text);

/// The first size characters of text (a surrogate pair counts as one character).
QString cutToSize(const QString &text, int size);

} // namespace fieldvalue
} // namespace tivelmar
