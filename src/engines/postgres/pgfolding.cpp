/*
 * Builds the SQL text that folds letter case and accents, and makes or reports the indexes over
 * it. foldedValue() applies the translation lists, folded() adds a short cut for plain text, and
 * orderFolded() and month() build on folded(). definition() puts these expressions into index
 * statements, so a change to one alters queries and new indexes alike, while an index already on
 * the server keeps its old expression. makeIndexes() and missingIndexes() both start from
 * serverState(), which settles the collation and what to skip.
 */
#include "engines/postgres/pgfolding.h"

#include "core/errors.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgtable.h"
#include "storage/filecolumn.h"
#include "storage/textfold.h"

#include <QSet>

namespace tivelmar::pgfolding {

namespace {

// Doubles each single quote, as an SQL string needs: d'água becomes 'd''água'.
QString literal(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The table name is compared with regard to case, and the index name has to begin with
// "tivelmar_", or serverState() does not see it and it counts as missing.
struct SearchIndex {
    const char *table;
    const char *name;
    enum Kind { Order, Trigram } kind;
    const char *column;
    const char *monthColumn = nullptr; // ordered by this month first
};

// The orders the reports use and the text the windows' finds and lookups search.
constexpr SearchIndex searchIndexes[] = {
    {"Alunos", "tivelmar_alunos_nome_order", SearchIndex::Order, "NomeAluno"},
    {"Alunos", "tivelmar_alunos_nome_trgm", SearchIndex::Trigram, "NomeAluno"},
    {"Instrutores", "tivelmar_instrutores_nome_order", SearchIndex::Order, "NomeInstrutor"},
    {"Instrutores", "tivelmar_instrutores_nome_trgm", SearchIndex::Trigram, "NomeInstrutor"},
    {"Presenca", "tivelmar_presenca_mes_nome_order", SearchIndex::Order, "NomeAluno", "Mes"},
    {"Presenca", "tivelmar_presenca_nome_trgm", SearchIndex::Trigram, "NomeAluno"},
};

// The key column comes last to give records of the same folded name a fixed order. The terms,
// their sequence and NULLS FIRST have to match a query's ORDER BY for the server to skip the sort:
// month, name, key for Presenca, and name, key for the other two tables.
QString definition(const SearchIndex &index, const QString &collation)
{
    const QString column = quoteIdentifier(QString::fromLatin1(index.column));
    const QString table = quoteIdentifier(QString::fromLatin1(index.table));
    const QString name = quoteIdentifier(QString::fromLatin1(index.name));
    if (index.kind == SearchIndex::Trigram)
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin ((%3) gin_trgm_ops)")
            .arg(name, table, folded(column, collation));
    QStringList terms;
    if (index.monthColumn)
        terms.append(u'(' + month(quoteIdentifier(QString::fromLatin1(index.monthColumn)), collation) +
                     QStringLiteral(") NULLS FIRST"));
    terms.append(orderFolded(column, collation) + QStringLiteral(" NULLS FIRST"));
    terms.append(quoteIdentifier(PgTable::keyColumn()));
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(name, table, terms.join(QStringLiteral(", ")));
}

struct ServerState {
    QString collation;
    bool trigramsInstalled = false;
    bool trigramsShipped = false;
    QSet<QString> indexes;
    QSet<QString> tables;
};

// One statement asks everything: each row has a letter for its kind and a text value, so the
// yes-or-no answers arrive as 'true' or 'false'. The backslash in the LIKE pattern makes the
// underscore a plain character, not a wildcard. Indexes are known by name alone; their expressions
// are not compared.
ServerState serverState(PgConnection &connection)
{
    ServerState state;
    PgResult rows = connection.execOnce(
        QStringLiteral(
            "SELECT 'c', (EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'))::text "
            "UNION ALL SELECT 'x', (EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'))::text "
            "UNION ALL SELECT 's', (EXISTS (SELECT 1 FROM pg_available_extensions "
            "WHERE name = 'pg_trgm'))::text "
            "UNION ALL SELECT 'i', c.relname::text FROM pg_class c WHERE c.relkind = 'i' "
            "AND pg_table_is_visible(c.oid) AND c.relname LIKE 'tivelmar\\_%' "
            "UNION ALL SELECT 't', c.relname::text FROM pg_class c WHERE c.relkind IN ('r', 'p') "
            "AND pg_table_is_visible(c.oid)"),
        {}, QStringLiteral("Cannot read the indexes on the server"));
    while (rows.next()) {
        const QString kind = rows.value(0).toString();
        const QString value = rows.value(1).toString();
        if (kind == u"c")
            state.collation = collation(value == u"true");
        else if (kind == u"x")
            state.trigramsInstalled = value == u"true";
        else if (kind == u"s")
            state.trigramsShipped = value == u"true";
        else if (kind == u"i")
            state.indexes.insert(value);
        else
            state.tables.insert(value);
    }
    return state;
}

const QString noTrigrams = QStringLiteral(
    "the server has no pg_trgm extension: a find in a window reads the whole table (install the "
    "server's contrib package, or let the database's owner run 'tivelmar-db init')");

} // namespace

QString collation(bool serverHasIcu)
{
    return serverHasIcu ? QStringLiteral("\"und-x-icu\"") : QStringLiteral("\"default\"");
}

namespace {

// translate() looks each character of the text up in its list from the start: the letters,
// digits and blank come first, mapped to themselves, then the accented letters Portuguese names
// use most, then the rest. The same mapping as the program's own lists, a few times cheaper.
struct Translation {
    QString from;
    QString to;
};

// Position matters: the nth character of from becomes the nth of to, and translate() removes those
// past the end of to, so they have to come last.
const Translation &translation()
{
    static const Translation lists = [] {
        const QString from = textfold::translatedFrom();
        const QString to = textfold::translatedTo();
        Translation made;
        made.from = made.to = QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789");
        const QString common = QStringLiteral("áãçéêíóôõúâàü");
        for (const QChar c : common) {
            const qsizetype at = from.indexOf(c);
            if (at >= 0 && at < to.size()) {
                made.from += c;
                made.to += to.at(at);
            }
        }
        // With the lists "áñ´" and "an", á was paired above, ñ gets its n here, and ´ goes into
        // from alone and is dropped.
        for (qsizetype i = 0; i < from.size(); ++i) {
            const QChar c = from.at(i);
            if (i < to.size() && common.contains(c))
                continue;
            made.from += c; // past the end of to: dropped
            if (i < to.size())
                made.to += to.at(i);
        }
        return made;
    }();
    return lists;
}

} // namespace

QString foldedValue(const QString &text, const QString &collation)
{
    return QStringLiteral("translate(lower(%1 COLLATE %2), %3, %4)")
        .arg(text, collation, literal(translation().from), literal(translation().to));
}

// Compares bytes with characters: in UTF-8, Maria has 5 of both and needs only lower(), while João
// has 5 bytes for 4 characters and goes through translate(). A null column comes out null through
// the ELSE. The column stands in the SQL four times, so a '?' mark belongs in foldedValue().
QString folded(const QString &quotedColumn, const QString &collation)
{
    // A text of plain ASCII (as many names are) has nothing to translate.
    return QStringLiteral(
               "(CASE WHEN octet_length(%1) = char_length(%1) THEN lower(%1 COLLATE %2) ELSE %3 END)")
        .arg(quotedColumn, collation, foldedValue(quotedColumn, collation));
}

QString orderFolded(const QString &quotedColumn, const QString &collation)
{
    // The outer COLLATE decides the comparison; the one inside folded() serves only lower().
    return QStringLiteral("(%1 COLLATE \"C\")").arg(folded(quotedColumn, collation));
}

// array_position counts from 1 and gives null without a match, which coalesce turns into 13. '
// Março' is folded and trimmed to 'marco' and gives 3. Null is tested first because coalesce would
// make 13 of it too.
QString month(const QString &quotedColumn, const QString &collation)
{
    QStringList months;
    for (const QString &name : textfold::foldedMonthNames())
        months.append(literal(name));
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL ELSE coalesce(array_position("
                          "ARRAY[%2]::text[], btrim(%3)::text), 13) END)")
        .arg(quotedColumn, months.join(u','), folded(quotedColumn, collation));
}

// The state is read outside the try blocks, so a failure there reaches the caller; a refused
// extension or index only adds a note and the work goes on.
IndexResult makeIndexes(PgConnection &connection)
{
    IndexResult result;
    ServerState state = serverState(connection);
    // The extension comes before the indexes because gin_trgm_ops belongs to it.
    if (!state.trigramsInstalled && state.trigramsShipped) {
        try {
            connection.execOnce(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"), {},
                                QStringLiteral("Cannot make the extension pg_trgm"));
            state.trigramsInstalled = true;
            result.made.append(QStringLiteral("the extension pg_trgm"));
        } catch (const Exception &error) {
            result.notes.append(error.message());
        }
    }
    if (!state.trigramsInstalled)
        result.notes.append(noTrigrams);
    // Building an index over a large table keeps the server busy for a while.
    const int timeout = connection.answerTimeoutMs();
    // The timeout is the connection's, which the rest of the program goes on using, so the value
    // read above is put back after the loop.
    connection.allowBulkWork();
    for (const SearchIndex &index : searchIndexes) {
        const QString name = QString::fromLatin1(index.name);
        // A table the server lacks is passed over without a note. missingIndexes() makes the same
        // test, and the two have to stay alike.
        if (state.indexes.contains(name) || !state.tables.contains(QString::fromLatin1(index.table)) ||
            (index.kind == SearchIndex::Trigram && !state.trigramsInstalled))
            continue;
        try {
            connection.execOnce(definition(index, state.collation), {},
                                QStringLiteral("Cannot make the index %1").arg(name));
            result.made.append(
                QStringLiteral("the index %1 on %2").arg(name, QLatin1StringView(index.table)));
        } catch (const Exception &error) {
            result.notes.append(error.message());
        }
    }
    connection.setAnswerTimeoutMs(timeout);
    return result;
}

// Changes nothing on the server. Without pg_trgm one note stands for the three trigram indexes: a
// server with all three tables and no indexes gives four notes, that one and three for the orders.
QStringList missingIndexes(PgConnection &connection)
{
    const ServerState state = serverState(connection);
    QStringList notes;
    if (!state.trigramsInstalled)
        notes.append(noTrigrams);
    for (const SearchIndex &index : searchIndexes) {
        const QString name = QString::fromLatin1(index.name);
        if (state.indexes.contains(name) || !state.tables.contains(QString::fromLatin1(index.table)) ||
            (index.kind == SearchIndex::Trigram && !state.trigramsInstalled))
            continue;
        notes.append(QStringLiteral("%1: the index %2 is missing, so %3 reads the whole table; "
                                    "'tivelmar-db init' makes it")
                         .arg(QLatin1StringView(index.table), name,
                              index.kind == SearchIndex::Trigram
                                  ? QStringLiteral("a find")
                                  : QStringLiteral("a report in alphabetical order")));
    }
    return notes;
}

} // namespace tivelmar::pgfolding
