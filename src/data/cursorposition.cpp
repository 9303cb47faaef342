/*
 * Moves a cursor through rows that a reader supplies in pages. The current row is kept apart from
 * the page, so the page can be dropped at any time and the next step reads on from that row. A
 * step stays within the page while it can, and otherwise asks the reader for the rows beyond. Both
 * need a reader and a table set first.
 */
#include "data/cursorposition.h"

#include "storage/rowreader.h"
#include "storage/storagetable.h"

#include <algorithm>

namespace tivelmar {

namespace {
// Rows read at a time when a step leaves the rows already read.
constexpr int pageSize = 64;
} // namespace

void CursorPosition::setReader(std::unique_ptr<storage::RowReader> reader, storage::Table *table)
{
    // The current row and the bof and eof flags stay, so a new order or filter can be read on from
    // the same row.
    m_reader = std::move(reader);
    m_table = table;
    m_page.clear();
    m_pagePos = -1;
}

void CursorPosition::reset()
{
    m_reader.reset();
    m_table = nullptr;
    m_current.reset();
    m_page.clear();
    m_pagePos = -1;
    m_bof = m_eof = true;
}

void CursorPosition::checkToken()
{
    const quint64 now = m_table->changeToken();
    // An unknown token counts as a change, so the first step after a fresh read drops the page.
    if (!m_tokenKnown || now != m_token) {
        m_page.clear();
        m_pagePos = -1;
        m_token = now;
        m_tokenKnown = true;
    }
}

void CursorPosition::readFresh()
{
    // What is read now is read afresh; the next step asks the token and reads on from here.
    m_tokenKnown = false;
}

void CursorPosition::dropReadAhead()
{
    m_page.clear();
    m_pagePos = -1;
}

void CursorPosition::setPage(QList<storage::Row> rows, qsizetype position)
{
    m_page = std::move(rows);
    m_pagePos = position;
    m_current = m_page.isEmpty() ? std::nullopt : std::optional<storage::Row>(m_page.at(m_pagePos));
}

void CursorPosition::first()
{
    readFresh();
    setPage(m_reader->first(1), 0);
    m_bof = true;
    m_eof = !m_current;
}

void CursorPosition::last()
{
    readFresh();
    setPage(m_reader->last(1), 0);
    m_eof = true;
    m_bof = !m_current;
}

void CursorPosition::step(int direction)
{
    // Without a current row, a step in either direction goes to the first row.
    if (!m_current) {
        first();
        return;
    }
    checkToken();
    // At position 63 of a 64-row page, +1 gives 64 and leaves the page; a dropped page has
    // position -1 and is read anew.
    const qsizetype target = m_pagePos + direction;
    if (!m_page.isEmpty() && target >= 0 && target < m_page.size()) {
        m_pagePos = target;
        m_current = m_page.at(m_pagePos);
        m_bof = m_eof = false;
        return;
    }
    QList<storage::Row> rows =
        direction > 0 ? m_reader->after(*m_current, pageSize) : m_reader->before(*m_current, pageSize);
    // The current row and page stay as they are at an end; only the flag of that end is set.
    if (rows.isEmpty()) {
        (direction > 0 ? m_eof : m_bof) = true;
        return;
    }
    if (direction > 0) {
        setPage(std::move(rows), 0);
    } else {
        // Turned round so that the page runs in the cursor's order, with the row stepped to at its
        // end: for 10 rows, position 9.
        std::reverse(rows.begin(), rows.end());
        const qsizetype lastRow = rows.size() - 1;
        setPage(std::move(rows), lastRow);
    }
    m_bof = m_eof = false;
}

bool CursorPosition::standOn(qint64 key)
{
    // Looked up before anything changes, so a missing row or a failed read leaves the position
    // alone.
    const std::optional<storage::Row> row = m_reader->byKey(key);
    if (!row)
        return false;
    readFresh();
    setPage({*row}, 0);
    m_bof = m_eof = false;
    return true;
}

void CursorPosition::standNear(const storage::Row &gone)
{
    readFresh();
    QList<storage::Row> rows = m_reader->after(gone, pageSize);
    if (!rows.isEmpty()) {
        setPage(std::move(rows), 0);
        m_bof = m_eof = false;
        return;
    }
    // With nothing after the lost row, the cursor falls back to the row before it and reports eof;
    // with none there either, the page is empty and bof is set too.
    rows = m_reader->before(gone, pageSize);
    std::reverse(rows.begin(), rows.end());
    const qsizetype lastRow = rows.size() - 1;
    setPage(std::move(rows), lastRow);
    m_bof = false;
    m_eof = true;
    if (!m_current)
        m_bof = true;
}

} // namespace tivelmar
