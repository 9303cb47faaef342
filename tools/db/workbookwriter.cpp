#include "workbookwriter.h"

#include "core/errors.h"
#include "storage/fieldkind.h"

#include <xlsxwriter.h>

#include <algorithm>

namespace tivelmar::dbtool {

namespace {

using storage::StoredValue;

// What a worksheet takes: rows (the header's included) and characters of one cell.
constexpr quint32 sheetRows = LXW_ROW_MAX;
constexpr qsizetype cellCharacters = 32767;
// Column widths in characters: room for a short header, no wider than a screen's half.
constexpr qsizetype narrowest = 8;
constexpr qsizetype widest = 60;

// The text libxlsxwriter takes: UTF-8 ending in NUL, each bad sequence and each NUL as U+FFFD.
QByteArray cellText(QByteArrayView utf8, bool validUtf8)
{
    QByteArray text = validUtf8 ? utf8.toByteArray() : QString::fromUtf8(utf8).toUtf8();
    if (text.contains('\0'))
        text.replace(QByteArrayView("\0", 1), QByteArrayView("\xEF\xBF\xBD"));
    return text;
}

} // namespace

WorkbookWriter::WorkbookWriter(const QString &path, const QString &sheetName, QString fileName,
                               QList<ExportColumn> columns)
    : ExportWriter(std::move(fileName), std::move(columns))
    , m_path(path)
    , m_widths(m_columns.size(), narrowest)
{
    // Constant memory: each row goes to a temporary file (made private and unlinked by the C
    // library) as soon as the next begins, so a large table does not fill the memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray file = path.toLocal8Bit();
    m_workbook = workbook_new_opt(file.constData(), &options);
    if (!m_workbook)
        throw Exception(QStringLiteral("Cannot make the workbook %1").arg(path));
    m_sheet = workbook_add_worksheet(m_workbook, sheetName.left(LXW_SHEETNAME_MAX).toUtf8().constData());
    m_bold = workbook_add_format(m_workbook);
    format_set_bold(m_bold);
    m_date = workbook_add_format(m_workbook);
    format_set_num_format(m_date, "dd/mm/yyyy");
    // "@": a cell typed into later stays text too.
    m_text = workbook_add_format(m_workbook);
    format_set_num_format(m_text, "@");
    if (!m_sheet || !m_bold || !m_date || !m_text)
        throw Exception(QStringLiteral("Cannot make the workbook %1").arg(path));
    // Set before any row: the header stays in view while the rows scroll.
    worksheet_freeze_panes(m_sheet, 1, 0);
}

WorkbookWriter::~WorkbookWriter()
{
    if (m_workbook)
        workbook_close(m_workbook); // an unfinished file is the caller's to remove
}

void WorkbookWriter::check(int error, const char *doing) const
{
    if (error != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Cannot write the workbook %1 (%2): %3")
                            .arg(m_path, QLatin1StringView(doing),
                                 QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

void WorkbookWriter::widen(int column, qsizetype characters)
{
    m_widths[column] = std::max(m_widths[column], std::min(characters, widest));
}

void WorkbookWriter::writeHeader()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString &name = m_columns.at(i).name;
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(i), name.toUtf8().constData(), m_bold),
              "the header");
        widen(i, name.size() + 1); // bold takes a little more room
    }
    m_row = 1;
}

void WorkbookWriter::writeRow(qint64 key, std::span<const StoredValue> values)
{
    if (m_row >= sheetRows)
        throw Exception(QStringLiteral("Cannot write the workbook %1: the table has more rows than a "
                                       "worksheet holds (%2); export it as CSV")
                            .arg(m_path)
                            .arg(sheetRows - 1));
    for (int i = 0; i < m_columns.size() && size_t(i) < values.size(); ++i)
        writeValue(i, values[size_t(i)], key);
    ++m_row;
}

void WorkbookWriter::writeText(int column, QByteArrayView utf8, bool validUtf8, qint64 key)
{
    if (utf8.isEmpty())
        return;
    QByteArray text = cellText(utf8, validUtf8);
    QString cut;
    qsizetype characters = 0;
    if (text.size() > cellCharacters) { // only then can it hold more characters than a cell
        cut = QString::fromUtf8(text);
        characters = cut.size();
        if (characters > cellCharacters) {
            cut.truncate(cellCharacters);
            text = cut.toUtf8();
            m_listing.noteLong(m_columns.at(column), characters, cellCharacters, key);
        }
    } else {
        characters = QUtf8StringView(text).size();
    }
    check(worksheet_write_string(m_sheet, m_row, lxw_col_t(column), text.constData(), m_text), "a text");
    widen(column, characters);
}

void WorkbookWriter::writeNumber(int column, double number)
{
    check(worksheet_write_number(m_sheet, m_row, lxw_col_t(column), number, nullptr), "a number");
    // The general format shows at most 11 characters in a column sized for them.
    widen(column, std::min<qsizetype>(QByteArray::number(number, 'g', 15).size(), 12));
}

void WorkbookWriter::writeDate(int column, QDate day)
{
    // A worksheet's days run from 1900 to 9999; others are written as the text a CSV gives.
    if (day.year() < 1900 || day.year() > 9999) {
        char text[24];
        writeText(column, QByteArray(text, dayText(day, text)), true, 0);
        return;
    }
    lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0};
    check(worksheet_write_datetime(m_sheet, m_row, lxw_col_t(column), &when, m_date), "a date");
    widen(column, 10);
}

void WorkbookWriter::writeStored(int column, const StoredValue &value, qint64 key)
{
    switch (value.type) {
    case StoredValue::Type::Null:
        break;
    case StoredValue::Type::Integer:
        writeText(column, QByteArray::number(value.integer), true, key);
        break;
    case StoredValue::Type::Real: {
        char text[fieldtext::fixedNumberChars];
        writeText(column, QByteArrayView(text, fieldtext::formatNumberFixed(value.real, ',', text)), true,
                  key);
        break;
    }
    case StoredValue::Type::Text:
    case StoredValue::Type::Blob:
        writeText(column, value.bytes, false, key);
        break;
    }
}

void WorkbookWriter::finish()
{
    for (int i = 0; i < m_columns.size(); ++i)
        check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), double(m_widths.at(i) + 1), nullptr),
              "the column widths");
    lxw_workbook *workbook = std::exchange(m_workbook, nullptr);
    check(workbook_close(workbook), "the file");
}

} // namespace tivelmar::dbtool
