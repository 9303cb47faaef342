#pragma once

#include "storage/storagerow.h"

#include <QList>
#include <memory>
#include <optional>

namespace tivelmar {

namespace storage {
class RowReader;
class Table;
} // namespace storage

/// Where a cursor stands: the current row and the rows read ahead around it, with bof and eof.
/// First and Last read one row; a step past the rows read ahead reads the next page. What was
/// read ahead is dropped when the table's change token moved (asked once per step; First, Last
/// and jumps read afresh and ask nothing).
/// Failures throw EDBEngineError without a cursor name and leave the position as it was.
class CursorPosition {
public:
    /// The reader that reads in the cursor's order and under its filter (nullptr: none yet).
    void setReader(std::unique_ptr<storage::RowReader> reader, storage::Table *table);
    storage::RowReader *reader() const { return m_reader.get(); }
    void reset();

    const std::optional<storage::Row> &current() const { return m_current; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    void first();
    void last();
    /// One row on (+1) or back (-1); at either end sets eof (bof) and stays.
    void step(int direction);
    /// Stands on the row with that key, read afresh (also when it does not meet the filter);
    /// false (position unchanged) when it is gone.
    bool standOn(qint64 key);
    /// After the row at gone disappeared: the next row, else the previous, else none.
    void standNear(const storage::Row &gone);
    /// Whatever was read ahead is read again at the next move.
    void dropReadAhead();

private:
    void checkToken();
    void readFresh();
    void setPage(QList<storage::Row> rows, qsizetype position);

    std::unique_ptr<storage::RowReader> m_reader;
    storage::Table *m_table = nullptr;
    std::optional<storage::Row> m_current;
    QList<storage::Row> m_page;
    qsizetype m_pagePos = -1;
    quint64 m_token = 0;
    bool m_tokenKnown = false;
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace tivelmar
