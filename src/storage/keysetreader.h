#pragma once

#include "storage/rowreader.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tivelmar::storage {

class EngineTable;

/// A RowReader in SQL with '?' placeholders, the same for every engine: each read seeks from a
/// known position by key (keyset paging). The rows after (before) a position are a list of
/// segments, each a plain range an index of the order serves, where one compound OR condition
/// would not be. An engine names its SQL (the select list, FROM, the key and the order's
/// expressions), runs the statements and words its text matches; the rest is here.
class KeysetReader : public RowReader {
public:
    QList<Row> first(int count) override;
    QList<Row> last(int count) override;
    QList<Row> after(const Row &from, int count) override;
    QList<Row> before(const Row &from, int count) override;
    std::optional<Row> byKey(qint64 key, bool matchCondition = false) override;
    std::optional<Row> firstWithPrefix(const QString &column, const QString &prefix) override;
    qint64 count() override;
    qint64 countBefore(const Row &from) override;
    std::optional<Row> at(qint64 place) override;
    std::optional<Row> findNext(const std::optional<Row> &from, const FindSpec &find) override;

protected:
    /// SQL text with the values its placeholders bind, in their order.
    struct Sql {
        QString text;
        QVariantList values;
    };
    /// How the engine's SQL names what a read selects.
    struct Names {
        QString key;        ///< the record's key, quoted (and qualified where FROM joins)
        QStringList order;  ///< the order columns' expressions, as the order's indexes hold them
        QString selectList; ///< the key, the order's expressions, then the selected columns
        QString from;       ///< what follows FROM
    };
    enum class Search { Find, Prefix };

    /// The engine's constructor gives its names with setNames() before the first read.
    KeysetReader(const EngineTable &table, ReadSpec spec);
    void setNames(Names names) { m_names = std::move(names); }
    const Names &names() const { return m_names; }
    const ReadSpec &spec() const { return m_spec; }

    /// Runs a SELECT of the select list (at most limit rows): each row's key, order values and
    /// values.
    virtual QList<Row> selectRows(const Sql &select, int limit) = 0;
    /// Runs a SELECT of one number (a count).
    virtual qint64 selectNumber(const Sql &select) = 0;
    /// The term that a text column holds a text (folded already, see textfold::folded).
    virtual Sql holdsText(const QString &column, const QString &foldedText) const = 0;
    /// The term that a text column starts with a prefix, letter case aside.
    virtual Sql startsWith(const QString &column, const QString &prefix) const = 0;
    /// Called before each statement runs.
    virtual void beforeStatement() {}
    /// A find's or a prefix's reads run between these two; match is what they look for.
    virtual void searchStarts(Search kind, const Sql &match)
    {
        (void)kind;
        (void)match;
    }
    virtual void searchEnds() {}
    /// The key as ORDER BY names it.
    virtual QString keyOrder() const { return m_names.key; }

    /// The WHERE clause (with its keyword) under the condition (when conditioned) and where;
    /// the values it binds are appended to bound.
    QString whereClause(const Sql &where, bool conditioned, QVariantList &bound) const;
    /// Blanks first ascending, last descending, said out loud so that the order does not rest on
    /// an engine's default; the order columns from this one on, then the key.
    QString orderBy(int from, bool descending) const;
    /// At most count rows under the condition (unless conditioned is false) and where, in that
    /// order (none: any), from offset on.
    QList<Row> read(const Sql &where, const QString &orderBy, int count, bool conditioned = true,
                    qint64 offset = 0);

private:
    struct Segment {
        Sql where;
        bool descending;
        int orderFrom; // order columns from this one on (then the key) order the segment
    };
    QList<Segment> afterSegments(const Row &from) const;
    QList<Segment> beforeSegments(const Row &from) const;
    Sql equalPrefix(const Row &row, int upTo) const;
    QList<Row> run(const QList<Segment> &segments, int count);
    QString countOf(const Sql &where, QVariantList &bound) const;
    std::optional<Row> firstOf(const QList<Row> &rows) const;

    const EngineTable &m_table;
    ReadSpec m_spec;
    Names m_names;
};

} // namespace tivelmar::storage
