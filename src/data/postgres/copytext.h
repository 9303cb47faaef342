#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVariant>
#include <optional>

namespace tivelmar::copytext {

/// Appends one value in the text format of COPY (backslash, tab, newline and carriage return
/// escaped, \N for a blank), numbers in the shortest form that reads back the same.
void appendValue(QByteArray &row, const QVariant &value);

/// The fields of one row in COPY's text format (the line without or with its newline), each
/// unescaped; std::nullopt for a blank (\N).
QList<std::optional<QByteArray>> fields(QByteArrayView line);

/// A field of a row (fields()) as a table file stores it: a number as a double, anything else
/// (texts, dates in ISO form) as its text; a blank as a null QVariant.
QVariant storedValue(const std::optional<QByteArray> &field, bool isNumber);

} // namespace tivelmar::copytext
