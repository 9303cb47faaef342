#pragma once

#include <QString>
#include <QVariant>
#include <memory>

struct pg_result;

namespace tivelmar {

/// The rows of one statement on the server, read row by row as a query is (next() before the
/// first row). Values come as the program takes them: numbers as double (integers as qint64),
/// text as QString, dates as QDate, booleans as bool, blanks as a null QVariant.
class PgResult {
public:
    PgResult() = default;
    /// Takes the result over (nullptr: no rows).
    explicit PgResult(pg_result *result);
    PgResult(PgResult &&) noexcept = default;
    PgResult &operator=(PgResult &&) noexcept = default;
    ~PgResult();

    /// Moves to the next row; false past the last.
    bool next();
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    /// The current row's value of that column.
    QVariant value(int column) const;
    bool isNull(int column) const;
    /// The raw text of a value (for rows copied as they are).
    QByteArray text(int column) const;
    /// How many rows an INSERT, UPDATE or DELETE changed.
    qint64 numRowsAffected() const;
    pg_result *handle() const { return m_result.get(); }

    /// The text form of a value as the server reads a parameter: numbers in the shortest form
    /// that reads back the same, -0 and the infinities as the server spells them; null stays null.
    static QByteArray parameterText(const QVariant &value, bool *isNull);
    /// The value of a column's text as the server sent it, by the column's type.
    static QVariant fromText(const char *text, int length, unsigned int type);
    /// The value of a column in the server's binary form: double precision, real, bigint,
    /// integer, smallint, boolean; any other type is read as its text (UTF-8), so a statement
    /// asking for binary rows casts the other types to text.
    static QVariant fromBinary(const char *data, int length, unsigned int type);

private:
    struct Clear {
        void operator()(pg_result *result) const;
    };
    std::unique_ptr<pg_result, Clear> m_result;
    int m_row = -1;
};

} // namespace tivelmar
