#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tivelmar::storage {

/// One record as an engine hands it out: its key, its values of the order columns (raw as
/// stored) and of the selected columns (raw as stored).
///
/// The key is the record's identity. Every engine gives each new record a key >= 1 that is never
/// given to another record of the table again, also after the record is deleted, and keeps it
/// through backups and copies; it is never one of the table's columns as a cursor sees them.
struct Row {
    qint64 key = 0;
    QVariantList orderValues;
    QVariantList values;
};

/// A condition over the table's columns: SQL text with identifiers quoted by the engine
/// (Table::quoted) and '?' placeholders filled from values, in order. Values are always bound,
/// never spliced into the text.
struct Condition {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

/// How an order column compares. Folded and Month apply to text columns only.
enum class Collation {
    Stored, ///< as stored: numbers and dates by value, text by code point
    Folded, ///< text with letter case and accents aside (textfold::folded): alphabetical order
    Month,  ///< a month's name by its place in the year, any other text after December
};

/// What a reader reads: the selected columns, the order and an optional condition.
///
/// The order is ascending by each order column, then by key; orderCollations says how each
/// order column compares (Stored for those it leaves out), and a row's orderValues then hold
/// the compared form (the folded text, the month's number). Blank (NULL) values sort before
/// every other value of their column (ascending); every engine sorts them so, whatever its own
/// default (SQLite: NULLS FIRST is its default; PostgreSQL must say NULLS FIRST / NULLS LAST).
/// Text compares by code point (SQLite BINARY; PostgreSQL COLLATE "C").
struct ReadSpec {
    QStringList columns;
    QStringList orderColumns;
    Condition condition;
    QList<Collation> orderCollations = {};
};

/// What a find looks for: a row whose text column holds the text, letter case and accents
/// aside, or (when both are set) whose number column equals the number.
struct FindSpec {
    QString textColumn;
    QString text;
    QString numberColumn;
    std::optional<double> number;
};

/// What became of an update or removal by key.
enum class WriteOutcome {
    Done,    ///< the record was written (or removed)
    Changed, ///< the record no longer holds the values the caller expected: nothing written
    Deleted, ///< no record has that key any more: nothing written
};

} // namespace tivelmar::storage
