#pragma once

#include "exportlisting.h"
#include "exportvalue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <span>

class QIODevice;

namespace tivelmar::dbtool {

/// Writes the rows of one table as CSV for a Brazilian spreadsheet (see dbtool::exportCsv for
/// the form) straight from the stored values, buffered. A value that does not fit its field is
/// written as it is stored and listed in check's words (an infinite number or NaN among them).
/// Throws Exception when the device refuses to write.
class CsvWriter {
public:
    /// fileName names the table in the listings ("Alunos.DB").
    CsvWriter(QIODevice &out, QString fileName, QList<ExportColumn> columns);
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    /// The byte-order mark and the line of column names.
    void writeHeader();
    /// One record: its key (for the listings) and its stored values, in column order.
    void writeRow(qint64 key, std::span<const storage::StoredValue> values);
    /// Writes what is still buffered.
    void finish();

    /// Values that do not fit their field, one line each (at most as many as check lists, then a
    /// count of the rest).
    QStringList problems() const { return m_listing.problems(); }
    /// What was left out on purpose (infinite numbers), one line each.
    const QStringList &notes() const { return m_listing.notes(); }

private:
    void writeValue(const ExportColumn &column, const storage::StoredValue &value, qint64 key);
    void writeNumber(const ExportColumn &column, double number, qint64 key);
    void writeDate(QDate day);
    void writeStored(const storage::StoredValue &value);
    void writeText(QByteArrayView utf8, bool validUtf8 = false);
    void writeText(const QString &text);
    void flushIfFull();
    // The next bytes of the buffer, which grows when a value does not fit.
    char *room(qsizetype bytes);
    void put(QByteArrayView bytes);
    void put(char c) { *room(1) = c; }

    QIODevice &m_out;
    QList<ExportColumn> m_columns;
    QByteArray m_buffer; // the first m_used bytes are waiting to be written
    qsizetype m_used = 0;
    ExportListing m_listing;
};

} // namespace tivelmar::dbtool
