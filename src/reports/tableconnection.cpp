#include "reports/tableconnection.h"

#include "data/tfield.h"
#include "data/ttable.h"

#include <QDebug>

namespace tivelmar {

TableConnection::TableConnection(TTable *table)
    : m_table(table)
{}

TableConnection::~TableConnection()
{
    restore();
}

void TableConnection::open(const RowRequest &request)
{
    TTable &table = *m_table;
    m_opened = true;
    m_wasActive = table.isActive();
    // A new record has no place yet, and an empty table has no record to come back to.
    m_noted = m_wasActive && !table.isEmpty() ? table.bookmark() : QVariant();
    table.disableControls();
    m_controlsSuspended = true;
    m_filter = table.filter();
    m_filtered = table.isFiltered();
    m_index = table.indexName();
    if (!m_wasActive) {
        table.open();
        table.first();
    }
    if (!request.filter.isEmpty()) {
        table.setFilter(request.filter);
        table.setFiltered(true);
    }
    if (!request.index.isEmpty())
        table.setIndexName(request.index);
    if (!request.order.isEmpty()) {
        QStringList fields;
        QList<storage::Collation> collations;
        for (const OrderKey &key : request.order) {
            fields.append(key.field);
            collations.append(key.collation);
        }
        m_ordered = true;
        table.setOrder(fields, collations);
    }
}

QList<ReportColumn> TableConnection::columns() const
{
    QList<ReportColumn> columns;
    for (const TField *field : m_table->fields())
        columns.append({field->fieldName(), field->kind(), field->digits()});
    return columns;
}

void TableConnection::first()
{
    m_table->first();
    m_atEnd = m_table->isEmpty();
}

void TableConnection::next()
{
    // Next on the last record leaves it current and sets eof.
    m_table->next();
    m_atEnd = m_table->eof() || m_table->isEmpty();
}

bool TableConnection::atEnd() const
{
    return m_atEnd;
}

QVariant TableConnection::value(int column) const
{
    return m_table->fields().at(column)->value();
}

void TableConnection::restore() noexcept
{
    if (!m_opened || !m_table)
        return;
    m_opened = false;
    TTable &table = *m_table;
    // Each step is tried on its own, so that one refusal does not leave the others undone.
    const auto attempt = [](const char *step, const auto &action) {
        try {
            action();
        } catch (const std::exception &error) {
            qWarning("report connection: %s failed: %s", step, error.what());
        }
    };
    attempt("closing", [&] {
        if (!m_wasActive && table.isActive())
            table.close();
        else if (m_wasActive && !table.isActive())
            table.open();
    });
    if (m_controlsSuspended) {
        m_controlsSuspended = false;
        attempt("resuming the controls", [&] { table.enableControls(); });
    }
    attempt("putting the filter and order back", [&] {
        table.setFilter(m_filter);
        table.setFiltered(m_filtered);
        if (m_ordered)
            table.setOrder({}, {});
        m_ordered = false;
        table.setIndexName(m_index);
    });
    attempt("going back to the record", [&] {
        if (m_wasActive && table.isActive() && !m_noted.isNull() && table.bookmarkValid(m_noted))
            table.gotoBookmark(m_noted);
    });
}

} // namespace tivelmar
