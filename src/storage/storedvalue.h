#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <span>

namespace tivelmar::storage {

/// A value as the engine keeps it, seen in place: nothing is converted, so a caller that
/// streams a whole table (an export) pays only for what it writes.
struct StoredValue {
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    /// UTF-8 text (not checked) or blob bytes; valid only while the visit that shows it runs.
    QByteArrayView bytes;
};

/// A value read through a reader (a number, a text, bytes or a blank), seen as a stored value;
/// its text or bytes are kept in holder, so the answer is valid while holder is untouched.
StoredValue storedValueOf(const QVariant &value, QByteArray &holder);

/// Called once per record of a scan: its key and its values of the scanned columns, in order.
using StoredRowVisitor = std::function<void(qint64 key, std::span<const StoredValue> values)>;

} // namespace tivelmar::storage
