/*
 * Gathers what an export has to tell about its values: misfits, capped in number, and notes, which
 * are not capped. The lines are kept in the order the values were met.
 */
#include "exportlisting.h"

#include "storedfilecheck.h"

namespace tivelmar::dbtool {

ExportListing::ExportListing(QString fileName)
    : m_fileName(std::move(fileName))
{}

void ExportListing::listMisfit(const ExportColumn &column, const storage::StoredValue &value, qint64 key)
{
    // The raw bytes go along with the variant because decoding to a QString replaces invalid
    // UTF-8.
    const QString why =
        storedfilecheck::misfit(asVariant(value), value.bytes.toByteArray(), column.kind, column.size);
    if (why.isEmpty())
        return;
    // With a cap of 3, for instance, five misfits give three lines and a count of 2.
    if (m_listed.size() < storedfilecheck::listedPerFile)
        m_listed.append(storedfilecheck::badValueLine(m_fileName, key, column.name, why));
    else
        ++m_unlisted;
}

void ExportListing::listNonFinite(const ExportColumn &column, double number, qint64 key)
{
    // Wrapped as a stored real, so the same check, wording and cap apply.
    storage::StoredValue value;
    value.type = storage::StoredValue::Type::Real;
    value.real = number;
    listMisfit(column, value, key);
}

void ExportListing::noteLong(const ExportColumn &column, qsizetype characters, qsizetype kept, qint64 key)
{
    m_notes.append(QStringLiteral("%1, record %2, field %3: the text has %4 characters, more than a "
                                  "worksheet cell holds; its first %5 are written")
                       .arg(m_fileName)
                       .arg(key)
                       .arg(column.name)
                       .arg(characters)
                       .arg(kept));
}

QStringList ExportListing::problems() const
{
    // Works on a copy, so repeated calls do not pile up closing lines.
    QStringList lines = m_listed;
    if (m_unlisted > 0)
        lines.append(storedfilecheck::unlistedLine(m_fileName, m_unlisted));
    return lines;
}

} // namespace tivelmar::dbtool
