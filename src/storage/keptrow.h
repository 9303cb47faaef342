#pragma once

#include <QString>
#include <QVariantList>

namespace tivelmar::keptrecords {

/// A kept record as the engines hand it over: its key, when it was deleted (ISO text, UTC, as
/// "2027-01-04T10:15:00.000Z") and its values.
struct KeptRow {
    qint64 key = 0;
    QString deletedAt;
    QVariantList values;
};

} // namespace tivelmar::keptrecords
