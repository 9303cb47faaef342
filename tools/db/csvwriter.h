#pragma once

#include "exportwriter.h"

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
class CsvWriter : public ExportWriter<CsvWriter> {
public:
    /// fileName names the table in the listings ("Alunos.DB").
    CsvWriter(QIODevice &out, QString fileName, QList<ExportColumn> columns);

    /// The byte-order mark and the line of column names.
    void writeHeader();
    /// One record: its key (for the listings) and its stored values, in column order.
    void writeRow(qint64 key, std::span<const storage::StoredValue> values);
    /// Writes what is still buffered.
    void finish();

private:
    friend class ExportWriter<CsvWriter>;
    void writeNumber(int column, double number);
    void writeDate(int column, QDate day);
    void writeText(int, QByteArrayView utf8, bool validUtf8, qint64) { putText(utf8, validUtf8); }
    void writeStored(int column, const storage::StoredValue &value, qint64 key);
    void putText(QByteArrayView utf8, bool validUtf8 = false);
    void putText(const QString &text);
    void flushIfFull();
    // The next bytes of the buffer, which grows when a value does not fit.
    char *room(qsizetype bytes);
    void put(QByteArrayView bytes);
    void put(char c) { *room(1) = c; }

    QIODevice &m_out;
    QByteArray m_buffer; // the first m_used bytes are waiting to be written
    qsizetype m_used = 0;
};

} // namespace tivelmar::dbtool
