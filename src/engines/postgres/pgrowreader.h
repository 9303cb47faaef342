#pragma once

#include "engines/postgres/pgresult.h"
#include "storage/keysetreader.h"
#include "storage/storagerow.h"

#include <QHash>
#include <memory>
#include <optional>

namespace tivelmar {

class PgConnection;
class PgTable;

/// Reads a table on the server by key: each read is one query with LIMIT that seeks from
/// a known position ("after this one" split into segments that each use the order's index), so
/// the table's size does not matter and no cursor stays open on the server between calls.
/// Blanks sort first (NULLS FIRST); text compares by code point (COLLATE "C"). It reads on the
/// engine's session, or on a session of its own (a snapshot's transaction), which it owns; there a
/// read from the first row on is one ordered stream (a cursor of the transaction) that the
/// following reads after its last row go on with.
class PgRowReader : public storage::KeysetReader {
public:
    PgRowReader(PgTable &table, storage::ReadSpec spec, std::unique_ptr<PgConnection> own = {});
    ~PgRowReader() override;

    QList<storage::Row> first(int count) override;
    QList<storage::Row> after(const storage::Row &from, int count) override;
    QList<storage::Row> before(const storage::Row &from, int count) override;

protected:
    QList<storage::Row> selectRows(const Sql &select, int limit) override;
    qint64 selectNumber(const Sql &select) override;
    Sql holdsText(const QString &column, const QString &foldedText) const override;
    Sql startsWith(const QString &column, const QString &prefix) const override;
    void searchStarts(Search kind, const Sql &match) override;
    void searchEnds() override;
    QString keyOrder() const override;

private:
    // One step of a walk in either direction, served from the read-ahead when it can be.
    QList<storage::Row> readingAhead(const storage::Row &from, bool forward, int count);
    QList<storage::Row> rowsOf(PgResult result, bool orderValues = true) const;
    QList<storage::Row> streamFirst(int count);
    QList<storage::Row> streamNext(int count);
    bool streamGoesOnFrom(const storage::Row &from) const;
    storage::Row withOrderValues(const storage::Row &from);
    bool fewRowsMatch(const Sql &match);
    PgConnection &connection() const;
    // What a failed read says it was doing ("Cannot read <the table on the server>").
    const QString &readFailure();
    std::optional<QList<storage::Row>> fromReadAhead(const storage::Row &from, bool forward, int count);
    void keepReadAhead(const storage::Row &from, bool forward, QList<storage::Row> rows, int count);

    PgTable &m_table;
    std::unique_ptr<PgConnection> m_own;
    QString m_streamSelectList; // without the order's values
    QString m_readFailure;

    // Rows read beyond what a walk asked for, served to its next step while the table has not
    // changed. Each step in the same direction reads further ahead (up to readAheadLimit rows), so a
    // long walk makes few round trips to the server while a single step stays a small read.
    struct ReadAhead {
        bool forward = true;
        qint64 afterKey = 0; // the rows follow the row with this key in the walk's direction
        QVariantList afterOrderValues;
        quint64 token = 0;
        quint64 generation = 0;
        QList<storage::Row> rows;
        int span = 0; // how far the last read went ahead
    };
    ReadAhead m_ahead;

    struct Stream {
        bool open = false;
        bool ended = false;
        qint64 lastKey = 0; // of the last row handed out
        QVariantList lastOrder;
        QList<storage::Row> rows; // fetched, not handed out yet
    };
    Stream m_stream;
    bool m_searching = false;    // the reads are a search's: planned for their values
    bool m_unorderedKey = false; // the key's order is not read from its index
};

} // namespace tivelmar
