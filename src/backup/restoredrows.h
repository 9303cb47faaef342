#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>

namespace tivelmar {

class SqliteConnection;
class SqliteStatement;
struct ColumnSpec;
struct TableSpec;

/// The records of a backup's table file read as a restore onto a server reads them, in key
/// order: each record's key, then each field the file has as the server's column takes it. A
/// backup reads its copies back with it, so that what a restore would refuse is found before the
/// backup counts as made. A value a restore refuses throws EBackupError naming the record, the
/// field and the value; one it puts back otherwise than stored is counted and the first described.
class RestoredRows {
public:
    /// What the reader hands out besides its verdict.
    enum class Reading {
        Values,     ///< each record's values, as a restore puts them back
        VerdictOnly ///< none (values() stays blank): a value that goes back as stored is not converted
    };
    /// file: the backup's table file, open; it must outlive this reader.
    RestoredRows(SqliteConnection &file, const TableSpec &spec, Reading reading = Reading::Values);
    ~RestoredRows();
    RestoredRows(const RestoredRows &) = delete;
    RestoredRows &operator=(const RestoredRows &) = delete;

    /// The layout's fields the file holds, in order (one of an earlier layout lacks those added
    /// since, which come last), quoted for a statement.
    const QStringList &columnNames() const { return m_names; }

    /// Reads the next record: false when there is none. Throws EBackupError.
    bool next();
    qint64 key() const { return m_key; }
    /// The record's values, one per column of columnNames() (Reading::Values).
    const QVariantList &values() const { return m_values; }

    /// Values read so far that a restore puts back otherwise than the file stores them.
    qint64 changedValues() const { return m_changed; }
    /// The first of them: "the record 7 holds in DataInicioAluno '2026-01-01 BC', put back as
    /// '2026-01-01'"; empty when none.
    const QString &firstChange() const { return m_firstChange; }

private:
    QVariant forServer(const QVariant &stored, const ColumnSpec &column);

    const TableSpec &m_spec;
    Reading m_reading;
    QList<const ColumnSpec *> m_columns;
    QStringList m_names;
    std::unique_ptr<SqliteStatement> m_read;
    qint64 m_key = 0;
    QVariantList m_values;
    qint64 m_changed = 0;
    QString m_firstChange;
};

} // namespace tivelmar
