#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3_stmt;

namespace tivelmar {

class SqliteConnection;

/// One prepared statement of an SqliteConnection, finalised with the object; the connection must
/// outlive it. Values are bound to ?1, ?2, ..., never spliced into the statement. Every failure
/// throws EBackupError naming the file; a statement stopped through the connection's watch()
/// throws EBackupStopped.
class SqliteStatement {
public:
    SqliteStatement(const SqliteConnection &connection, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    /// Binds the values in order: null, whole numbers, doubles and text (anything else as its text).
    void bind(const QVariantList &values);
    /// The next row: true while there is one, false when done.
    bool step();
    /// Makes the statement ready to be bound and stepped again.
    void reset();

    QString text(int column) const;
    qint64 number(int column) const;
    /// The column's value as stored: null, qint64, double or QString.
    QVariant value(int column) const;
    /// Whether the column's value is stored as binary data.
    bool isBlob(int column) const;
    /// The bytes of a text or binary value as stored (text as UTF-8, not checked).
    QByteArray bytes(int column) const;

private:
    const SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace tivelmar
