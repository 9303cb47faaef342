#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3_stmt;

namespace tivelmar {

class SqliteConnection;

/// One prepared statement of an SqliteConnection, finalised with the object; the connection must
/// outlive it. Values are bound to ?1, ?2, ..., never spliced into the statement. A failure
/// throws EDBEngineError "Cannot read <the file>" (or "Cannot write to <the file>" for a
/// statement that writes) unless setDoing() says otherwise; a statement stopped through the
/// connection's watch() throws what the watch says.
class SqliteStatement {
public:
    /// persistent: kept for many runs (SQLite then keeps it out of its short-lived memory).
    SqliteStatement(SqliteConnection &connection, const QString &sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    /// How a failure of this statement begins ("Cannot save the record in ...").
    void setDoing(const QString &doing) { m_doing = doing; }

    /// How bytes (a QByteArray) are bound.
    enum class Bytes {
        Blob,     ///< as binary data, compared byte for byte
        Utf8Text, ///< as text that is UTF-8 already, without a round through UTF-16
    };
    /// Binds one value at position (from 1): null, whole numbers, doubles, bytes, dates and times
    /// as ISO text, anything else as its text.
    void bind(int position, const QVariant &value, Bytes bytes = Bytes::Blob);
    /// Binds the values in order from ?1.
    void bind(const QVariantList &values, Bytes bytes = Bytes::Blob);
    /// The next row: true while there is one, false when done.
    bool step();
    /// Makes the statement ready to be bound and stepped again; ends its read of the file.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    qint64 number(int column) const;
    /// The column's value: null, qint64, double, QString, or QByteArray for binary data.
    QVariant value(int column) const;
    /// The column's value as stored, for a record's buffer: as value(), but a text that is not
    /// UTF-8 (written by another tool) stays its bytes, so that what is compared at Post is what
    /// is stored, not a converted copy.
    QVariant storedValue(int column) const;
    /// Whether the column's value is stored as binary data.
    bool isBlob(int column) const;
    /// The bytes of a text or binary value as stored (text as UTF-8, not checked).
    QByteArray bytes(int column) const;
    /// The same bytes in place, valid until the next step or reset.
    QByteArrayView view(int column) const;
    /// SQLite's type code of the column's value (SQLITE_INTEGER ... SQLITE_NULL).
    int type(int column) const;
    /// How the column's value is stored, for callers that do not speak SQLite's codes.
    enum class Storage { Integer, Real, Text, Blob, Null };
    Storage storage(int column) const;
    double real(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
    QString m_doing;
};

} // namespace tivelmar
