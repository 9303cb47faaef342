#pragma once

#include "exportlisting.h"
#include "exportvalue.h"
#include "storedfilecheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>

namespace tivelmar::dbtool {

/// What the export writers share: their columns, the listing of what could not be written as its
/// field reads it, and the reading of each stored value into the cell it makes. Writer, the
/// writer itself (a friend), writes the cells of the value's column (its place in the columns):
/// writeNumber(column, number) a finite number its column writes as a number, writeDate(column,
/// day), writeText(column, utf8, validUtf8, key), writeStored(column, stored, key) a value that
/// does not fit its field. No virtual call: the cells are written row by row over whole tables.
template <class Writer> class ExportWriter {
public:
    ExportWriter(const ExportWriter &) = delete;
    ExportWriter &operator=(const ExportWriter &) = delete;

    /// Values that do not fit their field, one line each (at most as many as check lists, then a
    /// count of the rest).
    QStringList problems() const { return m_listing.problems(); }
    /// What was left out on purpose (infinite numbers, texts longer than a cell), one line each.
    const QStringList &notes() const { return m_listing.notes(); }

protected:
    /// fileName names the table in the listings ("Alunos.DB").
    ExportWriter(QString fileName, QList<ExportColumn> columns)
        : m_columns(std::move(columns))
        , m_listing(std::move(fileName))
    {}
    ~ExportWriter() = default;

    /// One stored value of a record (key, for the listings) into its column's cell.
    void writeValue(int column, const storage::StoredValue &stored, qint64 key)
    {
        Writer &writer = static_cast<Writer &>(*this);
        const ExportColumn &field = m_columns.at(column);
        const ExportValue value = readValue(field, stored);
        if (value.misfit)
            m_listing.listMisfit(field, stored, key);
        switch (value.form) {
        case ExportValue::Form::Empty:
            break;
        case ExportValue::Form::Number:
            if (!std::isfinite(value.number)) {
                // Written by another tool: written as it is stored, and listed.
                m_listing.listNonFinite(field, value.number, key);
                writer.writeText(column, storedfilecheck::nonFiniteName(value.number).toUtf8(), true, key);
            } else if (field.numberText) {
                writer.writeText(column, field.numberText(value.number).toUtf8(), true, key);
            } else {
                writer.writeNumber(column, value.number);
            }
            break;
        case ExportValue::Form::Date:
            writer.writeDate(column, value.date);
            break;
        case ExportValue::Form::Text:
            writer.writeText(column, value.text(), value.validUtf8, key);
            break;
        case ExportValue::Form::AsStored:
            writer.writeStored(column, stored, key);
            break;
        }
    }

    QList<ExportColumn> m_columns;
    ExportListing m_listing;
};

} // namespace tivelmar::dbtool
