/*
 * Translates between a cursor's values and the text of a box. The field keeps no value of its own:
 * value() and setValue() go to the cursor, displayText() formats what value() returns, and
 * setAsText() parses text by kind before handing it to setValue().
 */
#include "data/tfield.h"

#include "core/errors.h"
#include "data/ttable.h"

namespace tivelmar {

TField::TField(FieldKind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{}

TTable *TField::table() const
{
    // Null when the parent is missing or is not a cursor.
    return qobject_cast<TTable *>(parent());
}

QVariant TField::value() const
{
    // A bound field asks its cursor straight away: a walk reads every field at every step.
    const TTable *owner = m_cursor ? m_cursor : table();
    return owner ? owner->fieldValue(this) : QVariant();
}

void TField::setValue(const QVariant &value)
{
    TTable *owner = table();
    if (!owner)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
    owner->setFieldValue(this, value);
}

QString TField::displayText() const
{
    const QVariant current = value();
    if (current.isNull())
        return {};
    switch (m_kind) {
    case FieldKind::Number:
        return fieldtext::formatNumber(current.toDouble(), QLocale(), m_digits);
    case FieldKind::Date:
        return fieldtext::formatDate(current.toDate(), QLocale());
    case FieldKind::Text:
        break;
    }
    return current.toString();
}

void TField::setAsText(const QString &text)
{
    // Handled before parsing, so clearing a number or date box is not a conversion error.
    if (text.isEmpty()) {
        setValue(QVariant());
        return;
    }
    switch (m_kind) {
    case FieldKind::Number: {
        const std::optional<double> number = fieldtext::parseNumber(text, QLocale());
        if (!number)
            throw EConvertError(fieldtext::invalidNumberMessage(text, m_fieldName));
        setValue(*number);
        return;
    }
    case FieldKind::Date: {
        const std::optional<QDate> date = fieldtext::parseDate(text, QLocale());
        if (!date)
            throw EConvertError(fieldtext::invalidDateMessage(text));
        setValue(*date);
        return;
    }
    case FieldKind::Text:
        break;
    }
    setValue(text);
}

bool TField::isValidChar(QChar c) const
{
    // Judges one character alone; setAsText() still judges the text as a whole.
    return m_kind != FieldKind::Number || fieldtext::isNumberCharacter(c, QLocale());
}

} // namespace tivelmar
