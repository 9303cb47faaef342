#pragma once

#include <QString>
#include <QVariantList>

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

    /// Throws EDatabaseError (without a cursor name) saying what is wrong and where.
    static FilterExpression parse(const QString &text, const storage::Table &file);
};

} // namespace tivelmar
