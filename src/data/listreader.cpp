/*
 * Serves rows of one text field, with an optional key field beside it, straight from the cursor's
 * open table without moving the cursor. Public calls that read go through guarded(), which first
 * has open() match the reader to the table the cursor holds now and then runs the query, so errors
 * carry the cursor's name. Rows come in record key order, which is why a record key alone is
 * enough to mark a position. Searches for an exact text or key use a short-lived reader with a
 * condition and leave the shared one as it is.
 */
#include "data/listreader.h"

#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "storage/rowreader.h"
#include "storage/storagetable.h"

namespace tivelmar {

struct ListReader::Private {
    // Held by reference, so the cursor must outlive the list reader.
    TTable &table;
    QString field;
    QString keyField;
    std::shared_ptr<storage::Table> storage;
    QString column;
    QString keyColumn;
    FieldKind keyKind = FieldKind::Text;
    std::unique_ptr<storage::RowReader> reader;

    // Because open() runs before f, the functions passed in may use reader, storage and the column
    // names without checking them.
    template <class F> auto guarded(F &&f) -> decltype(f())
    {
        try {
            open();
            return f();
        } catch (const EDatabaseError &error) {
            // Errors from raise() already begin with the cursor's name and pass unchanged; others,
            // from the storage, get it put in front. Without this test the name would appear
            // twice.
            if (error.message().startsWith(table.objectName() + QStringLiteral(": ")))
                throw;
            databaseError(error.message(), table.objectName());
        }
    }

    // The cursor's table as it is now: reopened when the cursor was closed and opened again.
    void open()
    {
        std::shared_ptr<storage::Table> current = table.storageTable();
        if (!current)
            table.raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
        // Checked on every call, even when the reader can be kept, because an index or filter may
        // have been set in between. A filter that is switched off or empty does no harm.
        if (!table.indexName().isEmpty() || (table.isFiltered() && !table.filter().isEmpty()))
            table.raise(QStringLiteral("A list is read only in the table's own order"));
        // Comparing pointers is enough: the old table is still held here, so a newly opened one
        // cannot have the same address.
        if (current == storage && reader)
            return;
        const FileColumn *found = current->column(table.fieldByName(field)->fieldName());
        if (!found)
            table.raise(QStringLiteral("Field '%1' not found").arg(field));
        if (!keyField.isEmpty()) {
            const TField *key = table.fieldByName(keyField);
            const FileColumn *keyFound = current->column(key->fieldName());
            if (!keyFound)
                table.raise(QStringLiteral("Field '%1' not found").arg(keyField));
            keyColumn = keyFound->name;
            keyKind = key->kind();
        }
        storage = std::move(current);
        column = found->name;
        reader = storage->reader(spec({}));
    }

    // In the cursor's order: by record key, as a cursor without an index reads.
    storage::ReadSpec spec(storage::Condition condition) const
    {
        storage::ReadSpec read;
        // The order matters to toRow(): the text is value 0, the key, if there is one, value 1.
        read.columns = {column};
        if (!keyColumn.isEmpty())
            read.columns.append(keyColumn);
        read.condition = std::move(condition);
        return read;
    }

    QList<Row> rows(const QList<storage::Row> &stored) const
    {
        QList<Row> list;
        list.reserve(stored.size());
        for (const storage::Row &row : stored)
            list.append(toRow(row));
        return list;
    }
    Row toRow(const storage::Row &row) const
    {
        const QVariant value = row.values.value(0);
        // A blank field gives an empty text, and without a key field the key is a null variant.
        return {row.key, value.isNull() ? QString() : value.toString(),
                keyColumn.isEmpty() ? QVariant() : filecolumns::fromStorage(row.values.value(1), keyKind)};
    }
    // Leaves the values empty, since the reader orders by record key here.
    static storage::Row position(qint64 key) { return {key, {}, {}}; }
};

ListReader::ListReader(TTable &table, QString field, QString keyField)
    : d(std::make_unique<Private>(Private{table, std::move(field), std::move(keyField), {}, {}, {}, {}, {}}))
{}

ListReader::~ListReader() = default;

QList<ListReader::Row> ListReader::first(int count)
{
    return d->guarded([&] { return d->rows(d->reader->first(count)); });
}

QList<ListReader::Row> ListReader::last(int count)
{
    return d->guarded([&] { return d->rows(d->reader->last(count)); });
}

QList<ListReader::Row> ListReader::after(qint64 key, int count)
{
    return d->guarded([&] { return d->rows(d->reader->after(Private::position(key), count)); });
}

QList<ListReader::Row> ListReader::before(qint64 key, int count)
{
    return d->guarded([&] { return d->rows(d->reader->before(Private::position(key), count)); });
}

std::optional<ListReader::Row> ListReader::findEqual(const QString &text)
{
    // Returns before open(), so an empty text gives no row even on a closed cursor, where other
    // searches throw.
    if (text.isEmpty())
        return std::nullopt;
    return d->guarded([&]() -> std::optional<Row> {
        // Exact: the engine compares text by code point, case counting.
        const auto equal =
            d->storage->reader(d->spec({d->storage->quoted(d->column) + QStringLiteral(" = ?"), {text}}));
        // When several rows hold the same text, the one with the lowest record key is taken.
        const QList<storage::Row> found = equal->first(1);
        if (found.isEmpty())
            return std::nullopt;
        return d->toRow(found.front());
    });
}

std::optional<ListReader::Row> ListReader::findKey(const QVariant &value)
{
    // Without a key field there is no column to search, so the answer is none, whatever the value.
    if (value.isNull() || d->keyField.isEmpty())
        return std::nullopt;
    return d->guarded([&]() -> std::optional<Row> {
        // The value is converted to its stored form by the key field's kind, the reverse of what
        // toRow() does on reading.
        const auto equal =
            d->storage->reader(d->spec({d->storage->quoted(d->keyColumn) + QStringLiteral(" = ?"),
                                        {filecolumns::toStorage(value, d->keyKind)}}));
        const QList<storage::Row> found = equal->first(1);
        if (found.isEmpty())
            return std::nullopt;
        return d->toRow(found.front());
    });
}

std::optional<ListReader::Row> ListReader::findPrefix(const QString &prefix)
{
    return d->guarded([&]() -> std::optional<Row> {
        // Runs on the shared reader, unlike the exact searches, as no condition is needed.
        const std::optional<storage::Row> found = d->reader->firstWithPrefix(d->column, prefix);
        if (!found)
            return std::nullopt;
        return d->toRow(*found);
    });
}

qint64 ListReader::count()
{
    return d->guarded([&] { return d->reader->count(); });
}

qint64 ListReader::placeOf(qint64 key)
{
    // The place is the number of rows before the key, so it starts at 0: with record keys 3, 7 and
    // 9, key 7 has place 1.
    return d->guarded([&] { return d->reader->countBefore(Private::position(key)); });
}

std::optional<ListReader::Row> ListReader::at(qint64 place)
{
    return d->guarded([&]() -> std::optional<Row> {
        const std::optional<storage::Row> found = d->reader->at(place);
        if (!found)
            return std::nullopt;
        return d->toRow(*found);
    });
}

} // namespace tivelmar
