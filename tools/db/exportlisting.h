#pragma once

#include "exportvalue.h"

#include <QString>
#include <QStringList>

namespace tivelmar::dbtool {

/// What an export could not write as its field reads it: the values that do not fit their field
/// (in check's words, at most as many as check lists, then a count of the rest) and the values
/// left out on purpose.
class ExportListing {
public:
    /// fileName names the table in the lines ("Alunos.DB").
    explicit ExportListing(QString fileName);

    /// Lists the value when check would call it a misfit of its field.
    void listMisfit(const ExportColumn &column, const storage::StoredValue &value, qint64 key);
    /// Lists a number that is NaN or infinite (written by another tool), which no field shows;
    /// its cell holds it as it is stored (see storedfilecheck::nonFiniteName).
    void listNonFinite(const ExportColumn &column, double number, qint64 key);
    /// Notes a text longer than a cell holds, of which the first `kept` characters are written.
    void noteLong(const ExportColumn &column, qsizetype characters, qsizetype kept, qint64 key);

    QStringList problems() const;
    const QStringList &notes() const { return m_notes; }

private:
    QString m_fileName;
    QStringList m_listed;
    int m_unlisted = 0;
    QStringList m_notes;
};

} // namespace tivelmar::dbtool
