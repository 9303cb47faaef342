#pragma once

#include "cnumericlocale.h"
#include "exportwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <span>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tivelmar::dbtool {

/// Writes the rows of one table as an Excel workbook (.xlsx, through libxlsxwriter) of one
/// worksheet named after the table, typed cell by cell: a number as a number, a date as a date
/// shown dd/mm/yyyy, a text as a text cell (never a formula, whatever it starts with), a number
/// its column writes as text (a CEP or CPF with its leading zeros, a phone) as a text cell. The
/// header row is bold and stays in view, each column is as wide as its widest cell (within
/// bounds). A value that does not fit its field is written as its stored text and listed in
/// check's words (an infinite number or NaN among them). Rows go to the file as they come
/// (memory flat in the table's size). Numbers go into the file in its own notation under any
/// locale. Throws Exception when the workbook cannot be written. Used on one thread.
class WorkbookWriter : public ExportWriter<WorkbookWriter> {
public:
    /// path: the file to write (replaced when there); sheetName and fileName name the table in the
    /// workbook and in the listings.
    WorkbookWriter(const QString &path, const QString &sheetName, QString fileName,
                   QList<ExportColumn> columns);
    ~WorkbookWriter();

    /// The row of column names.
    void writeHeader();
    /// One record: its key (for the listings) and its stored values, in column order.
    void writeRow(qint64 key, std::span<const storage::StoredValue> values);
    /// Sizes the columns and completes the file.
    void finish();

private:
    friend class ExportWriter<WorkbookWriter>;
    void writeText(int column, QByteArrayView utf8, bool validUtf8, qint64 key);
    void writeNumber(int column, double number);
    void writeDate(int column, QDate day);
    void writeStored(int column, const storage::StoredValue &value, qint64 key);
    void check(int error, const char *doing) const;
    void widen(int column, qsizetype characters);

    // First, so that it lasts from the first call into the library to the last.
    CNumericLocale m_cNumbers;
    QString m_path;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_text = nullptr;
    QList<qsizetype> m_widths;
    quint32 m_row = 0;
};

} // namespace tivelmar::dbtool
