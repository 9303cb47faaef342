#pragma once

#include <QString>
#include <QStringList>

namespace tivelmar {

class PgConnection;

/// The text forms that the alphabetical and month orders and the find compare on a server, as
/// SQL, and the indexes that serve them. A reader's statements and the indexes are made from the
/// same functions: the server uses an expression index only for the very same expression.
namespace pgfolding {

/// The server's collation for lower() where letter case is Unicode's ("und-x-icu" where the server
/// has ICU, else "default"), quoted for SQL.
QString collation(bool serverHasIcu);
/// The column's text with letter case and accents aside (the table files' folding): lower() for
/// letter case, then each accented letter to its base letter, combining marks dropped.
QString folded(const QString &quotedColumn, const QString &collation);
/// The same for a value the text stands for once in the SQL (a '?' mark).
QString foldedValue(const QString &text, const QString &collation);
/// The same, as the alphabetical order compares it (by code point).
QString orderFolded(const QString &quotedColumn, const QString &collation);
/// The month the column names (1 to 12, 13 for any other text, blank for a blank).
QString month(const QString &quotedColumn, const QString &collation);

/// What making the search indexes did: lines for the tool to print.
struct IndexResult {
    QStringList made;
    QStringList notes; ///< what could not be made, and what a desk loses without it
};
/// Makes the indexes the windows' finds and the reports' orders use on a large table, where they
/// are missing (the orders by name, and with pg_trgm the trigram indexes the finds use); makes the
/// pg_trgm extension when the server ships it and the user may. Each index is a statement of its
/// own outside a transaction; one the server refuses is a note, never a failure: the program works
/// without it, slower.
IndexResult makeIndexes(PgConnection &connection);
/// What is missing of them, one note each (empty when everything is there).
QStringList missingIndexes(PgConnection &connection);

} // namespace pgfolding
} // namespace tivelmar
