/*
 * Keeps one unbroken run of a larger list in memory and lets it grow a page at a time at either
 * end. Every reset goes through replace(), which swaps the run and forgets the count and position
 * worked out for the old one; the fetch functions then extend it from its first or last key. A
 * read that returns fewer rows than asked for marks that end as reached. The position of the run
 * in the whole list is asked for only when needed, and listPlace() and placeOfListPlace() convert
 * between the two numberings.
 */
#include "dbcontrols/lookuplistmodel.h"

#include "core/errors.h"
#include "toolkit/tapplication.h"

#include <QSize>
#include <algorithm>
#include <limits>

namespace tivelmar {

LookupListModel::LookupListModel(ListReader &reader, QObject *parent)
    : QAbstractListModel(parent)
    , m_reader(reader)
{}

void LookupListModel::replace(QList<ListReader::Row> rows, bool atStart, bool atEnd)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_atStart = atStart;
    m_atEnd = atEnd;
    // Both values are worked out again on demand. Only a run that begins at the start has a
    // position known without asking the reader, namely 0.
    m_listCount.reset();
    m_firstListPlace.reset();
    if (atStart)
        m_firstListPlace = 0;
    endResetModel();
}

int LookupListModel::resetAround(const std::optional<ListReader::Row> &row)
{
    if (!row) {
        resetToStart();
        return 0;
    }
    // Both reads come before replace(), so if one throws the old rows stay. A full window is 32
    // rows before, the row itself and 64 after, 97 in all; with only 5 before it, the start is
    // reached and the row is at place 5.
    QList<ListReader::Row> before = m_reader.before(row->key, pageSize / 2);
    QList<ListReader::Row> after = m_reader.after(row->key, pageSize);
    const bool atStart = before.size() < pageSize / 2;
    const bool atEnd = after.size() < pageSize;
    // The reader gives the rows before a key nearest first; the model keeps them in list order.
    std::reverse(before.begin(), before.end());
    const int place = int(before.size());
    before.append(*row);
    before.append(after);
    replace(std::move(before), atStart, atEnd);
    return place;
}

int LookupListModel::resetToStart()
{
    QList<ListReader::Row> rows = m_reader.first(pageSize);
    const bool atEnd = rows.size() < pageSize;
    replace(std::move(rows), true, atEnd);
    return 0;
}

int LookupListModel::resetToEnd()
{
    QList<ListReader::Row> rows = m_reader.last(pageSize);
    const bool atStart = rows.size() < pageSize;
    std::reverse(rows.begin(), rows.end());
    replace(std::move(rows), atStart, true);
    // With no rows, size minus one would be -1, so the place is held at 0.
    return std::max(0, int(m_rows.size()) - 1);
}

void LookupListModel::clear()
{
    // Both ends count as reached, so neither fetch runs and listCount() gives 0 without asking the
    // reader.
    replace({}, true, true);
}

bool LookupListModel::canFetchPrevious() const
{
    return !m_atStart && !m_rows.isEmpty();
}

int LookupListModel::fetchPrevious()
{
    if (!canFetchPrevious())
        return 0;
    QList<ListReader::Row> rows = m_reader.before(m_rows.front().key, pageSize);
    // Set before the early return: when the earlier read ended exactly at the first row, this one
    // is empty and must still stop further fetching.
    m_atStart = rows.size() < pageSize;
    if (rows.isEmpty())
        return 0;
    std::reverse(rows.begin(), rows.end());
    beginInsertRows({}, 0, int(rows.size()) - 1);
    // Moves the start back so that rows keep their list places: with 64 rows put before a start of
    // 200, the start becomes 136 and the old first row, now at 64, is still 200.
    if (m_firstListPlace)
        *m_firstListPlace = std::max(0, *m_firstListPlace - int(rows.size()));
    m_rows = rows + m_rows;
    endInsertRows();
    return int(rows.size());
}

bool LookupListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd && !m_rows.isEmpty();
}

void LookupListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The view asks from inside Qt: a list that cannot be read is said in the error box here and
    // ends where it was read so far.
    TApplication::guard([this] {
        QList<ListReader::Row> rows;
        try {
            rows = m_reader.after(m_rows.back().key, pageSize);
        } catch (...) {
            // Makes canFetchMore() false, so the view does not repeat the failing read, and the
            // error box, until the rows are read afresh.
            m_atEnd = true;
            throw;
        }
        m_atEnd = rows.size() < pageSize;
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
        m_rows.append(rows);
        endInsertRows();
    });
}

int LookupListModel::listCount() const
{
    if (holdsAll())
        return int(m_rows.size());
    if (!m_listCount) {
        try {
            // The reader counts in 64 bits, Qt's models in int, so a larger count is capped.
            m_listCount = int(std::min<qint64>(m_reader.count(), std::numeric_limits<int>::max()));
        } catch (const Exception &) {
            return int(m_rows.size()); // asked again next time
        }
    }
    // The stored count can fall behind the rows fetched since; the list is never reported shorter
    // than what is held.
    return std::max(*m_listCount, int(m_rows.size()));
}

int LookupListModel::listPlace(int place) const
{
    if (!m_firstListPlace) {
        if (m_rows.isEmpty())
            return place;
        try {
            m_firstListPlace = int(m_reader.placeOf(m_rows.front().key));
        } catch (const Exception &) {
            // Falls back to the place among the rows read and stores nothing, so the next call
            // asks again.
            return place;
        }
    }
    return *m_firstListPlace + place;
}

int LookupListModel::placeOfListPlace(int listPlace) const
{
    // With the first read row at list place 100, list place 103 gives 3, while 99 gives -1.
    const int place = listPlace - this->listPlace(0);
    return place >= 0 && place < m_rows.size() ? place : -1;
}

std::optional<QString> LookupListModel::textAt(int listPlace) const
{
    if (const int place = placeOfListPlace(listPlace); place >= 0)
        return m_rows.at(place).text;
    try {
        if (const std::optional<ListReader::Row> row = m_reader.at(listPlace))
            return row->text;
    } catch (const Exception &) {
    }
    return std::nullopt;
}

void LookupListModel::setHighlight(const QString &value, const QBrush &brush)
{
    m_highlightValue = value;
    m_highlightBrush = brush;
    // All rows are repainted, since those matching the old value must lose the brush as well. An
    // empty model has no first or last index to send.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::BackgroundRole});
}

int LookupListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LookupListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ListReader::Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case Qt::SizeHintRole:
        return QSize(0, m_rowHeight);
    case Qt::BackgroundRole:
        // An empty value highlights nothing, not even rows whose text is empty.
        if (!m_highlightValue.isEmpty() && row.text == m_highlightValue)
            return m_highlightBrush;
        return {};
    default:
        return {};
    }
}

} // namespace tivelmar
