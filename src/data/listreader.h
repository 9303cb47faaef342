#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace tivelmar {

class TTable;

/// The rows of one text field of a list cursor (a lookup box's list), read from the cursor's
/// table in the cursor's own order (by record key) a page at a time: never the whole table. Each
/// call reads the table as it is now, so records that other cursors or programs posted are seen
/// at once. The cursor itself is not moved. Only a cursor without index or filter is read this
/// way. Failures throw EDatabaseError under the cursor's name.
class ListReader {
public:
    struct Row {
        qint64 key = 0;    ///< where the row stands in the cursor's order
        QString text;      ///< the column's text; empty for a blank value
        QVariant keyValue; ///< the key field's value as its field holds it, when a key field is read
    };

    /// keyField: a second field read with each row (the code a lookup writes while it shows the name).
    ListReader(TTable &table, QString field, QString keyField = {});
    ~ListReader();
    ListReader(const ListReader &) = delete;
    ListReader &operator=(const ListReader &) = delete;

    /// The first (last) rows, nearest the start (end) first.
    QList<Row> first(int count);
    QList<Row> last(int count);
    /// The rows after (before) a key, nearest first; the key need not exist any more.
    QList<Row> after(qint64 key, int count);
    QList<Row> before(qint64 key, int count);
    /// The first row whose text equals the text exactly (case counting); none for an empty text.
    std::optional<Row> findEqual(const QString &text);
    /// The first row whose key field holds value (as its field holds it); none for a blank value
    /// or without a key field.
    std::optional<Row> findKey(const QVariant &value);
    /// The first row whose text begins with the prefix, case not counting.
    std::optional<Row> findPrefix(const QString &prefix);
    /// How many rows the list has, as the table tells now (counted by the engine, none read).
    qint64 count();
    /// The place of the row with that key in the list (how many rows come before it).
    qint64 placeOf(qint64 key);
    /// The row at a place of the list (0 is the first); none past the end.
    std::optional<Row> at(qint64 place);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tivelmar
