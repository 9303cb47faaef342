#pragma once

#include "data/listreader.h"

#include <QAbstractListModel>
#include <QBrush>
#include <optional>

namespace tivelmar {

/// The rows of a lookup box's pop-up list: a window of its list cursor's rows, read a page at a
/// time as the list scrolls either way (canFetchMore/fetchMore at the end, fetchPrevious at the
/// start), never the whole table. Rows whose text equals the box's value are highlighted.
class LookupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 64;

    explicit LookupListModel(ListReader &reader, QObject *parent = nullptr);

    /// Reads the rows around a row (it is the first of the window when it has none before it),
    /// or from the start. Returns the row's place in the window.
    int resetAround(const std::optional<ListReader::Row> &row);
    /// Reads the first (last) rows afresh; returns the place of the first (last) row.
    int resetToStart();
    int resetToEnd();
    /// Drops every row (the list is closed).
    void clear();

    bool canFetchPrevious() const;
    /// Puts the rows before the first one in front; returns how many came.
    int fetchPrevious();
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    /// Whether the window holds every row of the table (it then tells how many there are).
    bool holdsAll() const { return m_atStart && m_atEnd; }
    const ListReader::Row &row(int place) const { return m_rows.at(place); }

    /// How many rows the whole list has: what the list cursor's table tells (asked of the engine
    /// once each time the rows are read afresh), not how many have been read. Never throws: a
    /// list that cannot be counted tells the rows read.
    int listCount() const;
    /// The place in the whole list (0 is its first row) of the read row at that place.
    int listPlace(int place) const;
    /// The read row at a place of the whole list, -1 when it has not been read.
    int placeOfListPlace(int listPlace) const;
    /// The text of the row at a place of the whole list: taken from the rows read when they
    /// hold it, else read from the table alone (the rows read stay as they are). Never throws.
    std::optional<QString> textAt(int listPlace) const;

    void setHighlight(const QString &value, const QBrush &brush);
    /// The height of every row, in pixels.
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int pixels) { m_rowHeight = pixels; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void replace(QList<ListReader::Row> rows, bool atStart, bool atEnd);

    ListReader &m_reader;
    QList<ListReader::Row> m_rows;
    bool m_atStart = true;
    bool m_atEnd = true;
    mutable std::optional<int> m_listCount;
    mutable std::optional<int> m_firstListPlace;
    QString m_highlightValue;
    QBrush m_highlightBrush;
    int m_rowHeight = 16;
};

} // namespace tivelmar
