#include "reports/tableconnection.h"

#include "data/tfield.h"
#include "reports/reporterror.h"
#include "storage/filecolumn.h"
#include "storage/rowreader.h"

#include <QDebug>

namespace tivelmar {

namespace {
// Rows read from the snapshot at a time: memory stays the same whatever the table's size.
constexpr int pageSize = 256;
} // namespace

TableConnection::TableConnection(TTable *table)
    : m_table(table)
{}

TableConnection::~TableConnection()
{
    restore();
}

TTable &TableConnection::table() const
{
    if (!m_table)
        throw EReportError(
            QStringLiteral("The report's data connection has lost its table (its window was closed)"));
    return *m_table;
}

void TableConnection::open(const RowRequest &request)
{
    TTable &table = this->table();
    m_opened = true;
    m_request = request;
    m_wasActive = table.isActive();
    // A new record has no place yet, and an empty table has no record to come back to.
    m_noted = m_wasActive && !table.isEmpty() ? table.bookmark() : QVariant();
    table.disableControls();
    m_controlsSuspended = true;
    m_filter = table.filter();
    m_filtered = table.isFiltered();
    m_index = table.indexName();
    if (!m_wasActive)
        table.open();
}

QList<ReportColumn> TableConnection::columns() const
{
    QList<ReportColumn> columns;
    for (const TField *field : table().fields())
        columns.append({field->fieldName(), field->kind(), field->digits()});
    return columns;
}

void TableConnection::takeSnapshot()
{
    TTable &table = this->table();
    // Going to the first record ends an edit or insert state first, as a move does.
    table.checkBrowseMode();
    m_left = table.bookmark();
    QStringList orderFields;
    QList<storage::Collation> collations;
    for (const OrderKey &key : std::as_const(m_request.order)) {
        orderFields.append(key.field);
        collations.append(key.collation);
    }
    // Only the fields the report prints are read: a list of a few columns of a wide table reads
    // no more than it shows.
    QStringList read;
    m_kinds.clear();
    m_places.clear();
    for (const TField *field : table.fields()) {
        m_kinds.append(field->kind());
        const bool wanted =
            m_request.fields.isEmpty() || m_request.fields.contains(field->fieldName(), Qt::CaseInsensitive);
        m_places.append(wanted ? int(read.size()) : -1);
        if (wanted)
            read.append(field->fieldName());
    }
    m_snapshot = table.snapshotReader(m_request.filter, m_request.index, orderFields, collations, read);
    // Nothing of the run moves the cursor from here on: the controls follow it again, so that
    // whatever a person does in its window meanwhile shows there as it happens.
    resumeControls();
}

void TableConnection::resumeControls()
{
    if (!m_controlsSuspended)
        return;
    m_controlsSuspended = false;
    if (m_table)
        m_table->enableControls();
}

void TableConnection::first()
{
    if (!m_snapshot)
        takeSnapshot();
    m_page = m_snapshot->first(pageSize);
    m_place = 0;
    m_lastPage = m_page.size() < pageSize;
    m_atEnd = m_page.isEmpty();
}

void TableConnection::next()
{
    if (m_atEnd)
        return;
    if (++m_place < m_page.size())
        return;
    if (m_lastPage) {
        m_place = m_page.size() - 1; // the last row stays current
        m_atEnd = true;
        return;
    }
    QList<storage::Row> page = m_snapshot->after(m_page.last(), pageSize);
    m_lastPage = page.size() < pageSize;
    if (page.isEmpty()) {
        m_place = m_page.size() - 1;
        m_atEnd = true;
        return;
    }
    m_page = std::move(page);
    m_place = 0;
}

bool TableConnection::atEnd() const
{
    return m_atEnd;
}

qint64 TableConnection::rowCount()
{
    if (!m_snapshot)
        takeSnapshot();
    return m_snapshot->count();
}

QVariant TableConnection::value(int column) const
{
    if (m_page.isEmpty() || column < 0 || column >= m_kinds.size() || m_places.at(column) < 0)
        return {};
    return filecolumns::fromStorage(m_page.at(m_place).values.value(m_places.at(column)), m_kinds.at(column));
}

void TableConnection::restore() noexcept
{
    if (!m_opened)
        return;
    m_opened = false;
    m_snapshot.reset();
    m_page.clear();
    if (!m_table) {
        m_controlsSuspended = false;
        return;
    }
    TTable &table = *m_table;
    // Each step is tried on its own, so that one refusal does not leave the others undone.
    const auto attempt = [](const char *step, const auto &action) {
        try {
            action();
        } catch (const std::exception &error) {
            qWarning("report connection: %s failed: %s", step, error.what());
        }
    };
    // Whether the cursor still stands where the settling left it: a record a person went to in
    // the window meanwhile, or an edit begun there, is theirs and stays.
    const bool untouched =
        table.isActive() && table.state() == TTable::State::Browse && table.bookmark() == m_left;
    attempt("closing", [&] {
        if (!m_wasActive && table.isActive())
            table.close();
        else if (m_wasActive && !table.isActive())
            table.open();
    });
    attempt("resuming the controls", [&] { resumeControls(); });
    attempt("putting the filter and order back", [&] {
        table.setFilter(m_filter);
        table.setFiltered(m_filtered);
        table.setIndexName(m_index);
    });
    attempt("going back to the record", [&] {
        if (!m_wasActive || !table.isActive() || !untouched)
            return;
        if (!m_noted.isNull() && table.bookmarkValid(m_noted))
            table.gotoBookmark(m_noted);
        else if (m_noted.isNull())
            table.last(); // no record had been noted: where a reading to the end leaves a cursor
    });
}

} // namespace tivelmar
