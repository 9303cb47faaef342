#pragma once

#include "storage/storedvalue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVariant>
#include <optional>

namespace tivelmar::copytext {

/// Appends one value in the text format of COPY (backslash, tab, newline and carriage return
/// escaped, \N for a blank), numbers in the shortest form that reads back the same.
void appendValue(QByteArray &row, const QVariant &value);

/// Splits one row in COPY's text format (as libpq hands it: ending in a newline, and a NUL after
/// it) into its fields, unescaped: views of the line itself where a field holds no escape, else
/// of scratch, which must outlive the views (it is reset here). Each field is followed by a NUL or
/// a field separator, so a number's text can be read in place. A blank (\N) is a null view.
void split(QByteArrayView line, QList<QByteArrayView> &fields, QByteArray &scratch);

/// A field of a row as a table file stores it: a number as a double, anything else (texts,
/// dates in ISO form) as its text; a blank as a null QVariant.
/// With utf8Text, a text comes as its UTF-8 bytes (a QByteArray), for a writer that binds those as
/// text without converting them twice.
QVariant storedValue(QByteArrayView field, bool isNumber, bool utf8Text = false);

/// The same field seen in place, as a scan hands it on: a number as a double, anything else as
/// its text bytes (a view of the field, valid while the field is), a blank as Null.
storage::StoredValue storedView(QByteArrayView field, bool isNumber);

/// A number as the server writes it in text (digits, Infinity, -Infinity, NaN), whatever the
/// program's locale; the text may go on after the number. 0 when it is not a number.
double number(QByteArrayView text);

} // namespace tivelmar::copytext
