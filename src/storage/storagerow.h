#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace tivelmar::storage {

/// The rows of one read as an engine received them, kept so that a value is converted only
/// when someone reads it. Read from one thread at a time.
class RowSource {
public:
    virtual ~RowSource() = default;
    /// The raw value (as Row::values gives it) of a selected column of one of the rows.
    virtual QVariant value(int row, int column) const = 0;
};

/// A row's values of the selected columns, raw as stored: held in a list, or read from the
/// engine's rows when asked (a page of a walk is seldom read whole). Copies share what they hold.
class RowValues {
public:
    RowValues() = default;
    RowValues(QVariantList values)
        : m_values(std::move(values))
    {}
    /// The values of row of source, count of them; source is kept while any copy lives.
    RowValues(std::shared_ptr<const RowSource> source, int row, int count)
        : m_source(std::move(source))
        , m_row(row)
        , m_count(count)
    {}

    qsizetype size() const { return m_source ? m_count : m_values.size(); }
    bool isEmpty() const { return size() == 0; }
    /// The value of column i (0 <= i < size()).
    QVariant at(qsizetype i) const { return m_source ? m_source->value(m_row, int(i)) : m_values.at(i); }
    /// The value of column i, or a null QVariant past the end.
    QVariant value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QVariant(); }
    void reserve(qsizetype count) { m_values.reserve(count); }
    /// Adds a value at the end (the values read from a source are taken into the list first).
    void append(const QVariant &value)
    {
        if (m_source)
            takeFromSource();
        m_values.append(value);
    }
    QVariantList toList() const;
    operator QVariantList() const { return toList(); }
    /// The same values, however each side holds them.
    friend bool operator==(const RowValues &a, const RowValues &b) { return a.toList() == b.toList(); }

private:
    void takeFromSource();

    QVariantList m_values;
    std::shared_ptr<const RowSource> m_source;
    int m_row = 0;
    int m_count = 0;
};

/// One record as an engine hands it out: its key, its values of the order columns (raw as
/// stored) and of the selected columns (raw as stored).
///
/// The key is the record's identity. Every engine gives each new record a key >= 1 that is never
/// given to another record of the table again, also after the record is deleted, and keeps it
/// through backups and copies; it is never one of the table's columns as a cursor sees them.
struct Row {
    qint64 key = 0;
    QVariantList orderValues;
    RowValues values;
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
