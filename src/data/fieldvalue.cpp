/*
 * Brings values of any origin into the one form a field holds, so that later code meets a finite
 * double, a valid date, a non-empty text or null. Text is cleaned before it is cut to size, and
 * both steps treat a surrogate pair as one character.
 */
#include "data/fieldvalue.h"

#include "core/errors.h"
#include "data/tfield.h"
#include "storage/fieldkind.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace tivelmar::fieldvalue {

QString cleanText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            continue;
        // A complete pair is copied whole and the index moves past its second half, which would
        // otherwise be seen as a lone surrogate on the next turn.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean.append(c);
            clean.append(text.at(++i));
        } else if (c.isSurrogate()) {
            clean.append(QChar::ReplacementCharacter);
        } else {
            clean.append(c);
        }
    }
    return clean;
}

QString cutToSize(const QString &text, int size)
{
    // A size of zero or less means no limit.
    if (size <= 0)
        return text;
    qsizetype end = 0;
    // Counts characters while end moves in code units: size 2 on "a", an emoji and "b" ends at 3,
    // after the emoji's two units.
    for (int count = 0; end < text.size() && count < size; ++count)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
    return text.left(end);
}

QVariant normalized(const TField &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (field.kind()) {
    case FieldKind::Number: {
        bool ok = false;
        double number = 0;
        if (value.typeId() == QMetaType::QString) {
            // The C locale keeps the reading of number texts independent of the user's settings.
            const std::optional<double> parsed = fieldtext::parseNumber(value.toString(), QLocale::c());
            ok = parsed.has_value();
            number = parsed.value_or(0);
        } else {
            number = value.toDouble(&ok);
        }
        // NaN and infinity are refused as well, even when they arrive as a double.
        if (!ok || !std::isfinite(number))
            throw EConvertError(fieldtext::invalidNumberMessage(value.toString(), field.fieldName()));
        return number;
    }
    case FieldKind::Date: {
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else
            date = QDate::fromString(value.toString(), Qt::ISODate);
        // Covers a null date from any branch, such as text that is not in ISO form.
        if (!date.isValid())
            throw EConvertError(fieldtext::invalidDateMessage(value.toString()));
        return date;
    }
    case FieldKind::Text: {
        // Cleaning first keeps dropped NULs from using up the size. A text left empty becomes
        // null, so blank has a single form.
        const QString text = cutToSize(cleanText(value.toString()), field.size());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
    return {};
}

} // namespace tivelmar::fieldvalue
