#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

namespace tivelmar {

namespace storage {
class Table;
}

/// A cursor's filter turned into an SQL condition with bound values.
///
/// The grammar is small on purpose: comparisons `Field op value` (op one of = <> != < <= > >=,
/// value a 'quoted text' with '' for a quote, or a number with a point), `Field IS [NOT] NULL`,
/// joined by AND, OR, NOT and parentheses. Field names are bare (hyphens allowed), [bracketed] or
/// "quoted", and must be columns of the file. A date field compares with 'yyyy-MM-dd' or a date in
/// the default locale's short format. `Field = ''` also matches a blank field.
struct FilterExpression {
    QString sql;
    QVariantList values;

    /// How deep parentheses and NOT may stand inside each other.
    static constexpr int maxNesting = 64;

    /// Throws EDatabaseError (without a cursor name) saying what is wrong and where.
    static FilterExpression parse(const QString &text, const storage::Table &file);
    /// Where (a character index) parentheses and NOT first stand more than maxNesting deep in the
    /// text; none when they never do. Reads the text as parse() does, without a table.
    static std::optional<qsizetype> tooDeepAt(const QString &text);
};

} // namespace tivelmar
