#include "backup/restoredrows.h"

#include "backup/backuperror.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

#include <QDate>
#include <cmath>

namespace tivelmar {

namespace {

QString shown(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return u'\'' + value.toString() + u'\'';
    return value.toString();
}

} // namespace

RestoredRows::RestoredRows(SqliteConnection &file, const TableSpec &spec, Reading reading)
    : m_spec(spec)
    , m_reading(reading)
{
    // A backup of an earlier layout lacks the fields added since: they stay blank.
    for (const ColumnSpec &column : spec.columns)
        if (!column.addedLater ||
            file.number(QStringLiteral("SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2"),
                        {spec.tableName, column.name}) > 0) {
            m_columns.append(&column);
            m_names.append(quoteIdentifier(column.name));
        }
    // The key is the row id of a table file (tivelmar_key, or the row id of an older layout).
    m_read = std::make_unique<SqliteStatement>(
        file, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                  .arg(m_names.join(QStringLiteral(", ")), quoteIdentifier(spec.tableName)));
    m_values.resize(m_columns.size());
}

RestoredRows::~RestoredRows() = default;

bool RestoredRows::next()
{
    if (!m_read->step())
        return false;
    m_key = m_read->number(0);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int at = int(i) + 1;
        if (m_reading == Reading::VerdictOnly) {
            // What forServer hands back unchanged: a blank, a text as a text, a real as a number.
            using Storage = SqliteStatement::Storage;
            const Storage storage = m_read->storage(at);
            const FieldKind kind = m_columns.at(i)->kind;
            if (storage == Storage::Null || (storage == Storage::Text && kind == FieldKind::Text) ||
                (storage == Storage::Real && kind == FieldKind::Number))
                continue;
            forServer(m_read->value(at), *m_columns.at(i));
            continue;
        }
        m_values[i] = forServer(m_read->value(at), *m_columns.at(i));
    }
    return true;
}

QVariant RestoredRows::forServer(const QVariant &stored, const ColumnSpec &column)
{
    if (stored.isNull())
        return {};
    const auto refuse = [&](const QString &why) -> QVariant {
        throw EBackupError(
            QStringLiteral("The record %1 of %2 in the backup holds in %3 the value '%4', which %5")
                .arg(m_key)
                .arg(m_spec.fileName, column.name, stored.toString(), why));
    };
    const auto changed = [&](const QVariant &restored) {
        if (m_changed++ == 0)
            m_firstChange = QStringLiteral("the record %1 holds in %2 %3, put back as %4")
                                .arg(m_key)
                                .arg(column.name, shown(stored), shown(restored));
        return restored;
    };
    const bool stringy = stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray;
    switch (column.kind) {
    case FieldKind::Number: {
        // A text or binary value must read as a number; binary data is read as its text.
        bool ok = true;
        const double number = stringy ? stored.toString().toDouble(&ok) : stored.toDouble();
        if (!ok)
            return refuse(QStringLiteral("is not a number"));
        // A NaN is kept in a table file as its text (SQLite would make it a blank): no change.
        // A whole number beyond 2^53 loses its last digits as the server's double.
        const auto exact = [&] { return std::abs(number) < 9e18 && qint64(number) == stored.toLongLong(); };
        if (stringy ? stored.toString().trimmed().compare(u"nan", Qt::CaseInsensitive) != 0
                    : stored.typeId() == QMetaType::LongLong && !exact())
            return changed(number);
        return number;
    }
    case FieldKind::Date: {
        // The server's own days without end, which another tool may have written: kept as they are.
        const QString text = stored.toString();
        if (text == u"infinity" || text == u"-infinity")
            return text;
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
            return refuse(QStringLiteral("is not a date"));
        const QString restored = date.toString(Qt::ISODate);
        return restored == text ? QVariant(restored) : changed(restored);
    }
    case FieldKind::Text:
        return stored.typeId() == QMetaType::QByteArray ? changed(stored.toString()) : stored.toString();
    }
    return {};
}

} // namespace tivelmar
