#pragma once

#include "storage/fieldkind.h"
#include "storage/storedvalue.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

namespace tivelmar::dbtool {

/// One column of an export: its field's name, kind and size (characters of a text field).
struct ExportColumn {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0;
    /// When set, a number of this field is written as this text (a CEP with its leading zeros,
    /// say); otherwise as a number.
    std::function<QString(double)> numberText;
};

/// What a stored value is to the export of its field.
struct ExportValue {
    enum class Form {
        Empty,    ///< blank: nothing is written
        Number,   ///< number
        Date,     ///< date
        Text,     ///< text(): UTF-8, valid unless validUtf8 is false
        AsStored, ///< a value that does not fit its field: written as it is stored
    };
    Form form = Form::Empty;
    double number = 0;
    QDate date;
    bool validUtf8 = true;
    /// The value is to be listed as not fitting its field (a text too long or not UTF-8 is still
    /// written as text).
    bool misfit = false;
    QByteArrayView bytes;
    QByteArray held; ///< the text of a number stored in a text field

    QByteArrayView text() const { return held.isNull() ? bytes : QByteArrayView(held); }
};

/// Reads a stored value as its column's field takes it: a number field's number (also one stored
/// as readable text), a date field's day, a text field's text (a number stored there reads as its
/// text). Anything else is AsStored. The answer refers to the value's bytes.
ExportValue readValue(const ExportColumn &column, const storage::StoredValue &value);

/// A day as an export writes it, "dd/mm/yyyy" (a year outside 0–9999 with as many digits as it
/// takes), into text; returns the count of characters written.
qsizetype dayText(QDate day, char (&text)[24]);

/// The stored value as a QVariant (for the checks that word a misfit).
QVariant asVariant(const storage::StoredValue &value);

} // namespace tivelmar::dbtool
