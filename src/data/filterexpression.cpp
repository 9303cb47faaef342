/*
 * Translates the filter text of a cursor into an SQL condition by recursive descent. The parser
 * holds one token at a time; advance() reads the next, and orExpression(), andExpression(),
 * unary() and comparison() call each other downwards, from the loosest binding to the tightest.
 * Each returns SQL that is already in parentheses and appends its values in reading order, so the
 * values line up with the question marks. The depth query uses the same tokens but walks them in a
 * flat loop with its own list of open levels, needing neither recursion nor a table.
 */
#include "data/filterexpression.h"

#include "core/errors.h"
#include "storage/fieldkind.h"
#include "storage/storagetable.h"

namespace tivelmar {

namespace {

struct Token {
    // End is the default, so a freshly reset token already means that the text is finished.
    enum Type { End, Name, Text, Number, Operator, Open, Close, Word } type = End;
    QString text; // name, text value, operator, number or upper-case keyword
    qsizetype position = 0;
};

class Parser {
public:
    // Reads the first token at once, so construction itself can throw on a text that starts badly.
    // The text is kept by reference and must outlive the parser.
    Parser(const QString &text, const storage::Table *file)
        : m_text(text)
        , m_file(file)
    {
        advance();
    }

    FilterExpression parse()
    {
        FilterExpression result;
        result.sql = orExpression(result.values);
        // A complete condition followed by anything else is refused: in "A = 1 B = 2" the parse
        // stops at B.
        if (m_token.type != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(m_token.text));
        return result;
    }

    /// The depth the parse would reach: NOT and '(' go a level deeper until their operand ends.
    std::optional<qsizetype> tooDeepAt()
    {
        QList<bool> levels; // true for a parenthesis, false for a NOT
        // A NOT covers one operand, so when that operand ends, the NOTs directly before it end
        // too, back to the nearest open parenthesis.
        const auto endOperand = [&levels] {
            while (!levels.isEmpty() && !levels.last())
                levels.removeLast();
        };
        for (; m_token.type != Token::End; advance()) {
            // The NOT of IS NOT NULL is counted for a moment as well; the NULL after it takes it
            // off again.
            const bool opens = m_token.type == Token::Open || isWord("NOT");
            if (opens) {
                levels.append(m_token.type == Token::Open);
                if (levels.size() > FilterExpression::maxNesting)
                    return m_token.position;
            } else if (m_token.type == Token::Close) {
                // Any NOT still open inside the parenthesis goes first, then the parenthesis, then
                // the NOTs that stood before it. For "NOT (A = 1)" the levels are NOT,
                // parenthesis; the 1 removes nothing because a parenthesis is on top, and ")"
                // clears both.
                endOperand();
                if (!levels.isEmpty())
                    levels.removeLast();
                endOperand();
            } else if (m_token.type == Token::Text || m_token.type == Token::Number || isWord("NULL")) {
                endOperand();
            }
        }
        return std::nullopt;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // A long filter is named by its start: the position says where.
        const QString shown = m_text.size() > 80 ? m_text.left(60) + QStringLiteral("…") : m_text;
        // The position is where the current token starts, counted from 1 for the reader.
        throw EDatabaseError(QStringLiteral("Cannot apply the filter \"%1\": %2 at position %3")
                                 .arg(shown, what)
                                 .arg(m_token.position + 1));
    }

    bool isWord(const char *word) const
    {
        return m_token.type == Token::Word && m_token.text == QLatin1String(word);
    }

    QString orExpression(QVariantList &values)
    {
        QString sql = andExpression(values);
        while (isWord("OR")) {
            advance();
            // Since andExpression() supplies both sides, AND binds tighter: "A = 1 OR B = 2 AND C
            // = 3" becomes "((A = ?) OR ((B = ?) AND (C = ?)))", apart from the quoting of the
            // names.
            sql = u'(' + sql + QStringLiteral(" OR ") + andExpression(values) + u')';
        }
        return sql;
    }

    QString andExpression(QVariantList &values)
    {
        QString sql = unary(values);
        while (isWord("AND")) {
            advance();
            sql = u'(' + sql + QStringLiteral(" AND ") + unary(values) + u')';
        }
        return sql;
    }

    QString unary(QVariantList &values)
    {
        // Each NOT and parenthesis is a call deeper: a hostile filter must not exhaust the stack.
        struct Deeper {
            // Refers to m_depth itself, so the count goes down on each way out, a thrown error
            // included. Operands side by side therefore do not add up; nested ones do.
            int &depth;
            ~Deeper() { --depth; }
        } deeper{++m_depth};
        if (m_depth > FilterExpression::maxNesting)
            fail(QStringLiteral("parentheses and NOT stand more than %1 deep inside each other")
                     .arg(FilterExpression::maxNesting));
        if (isWord("NOT")) {
            advance();
            // Takes the next unary, not a whole AND chain: "NOT A = 1 AND B = 2" becomes "((NOT (A
            // = ?)) AND (B = ?))".
            return QStringLiteral("(NOT ") + unary(values) + u')';
        }
        if (m_token.type == Token::Open) {
            advance();
            QString sql = orExpression(values);
            if (m_token.type != Token::Close)
                fail(QStringLiteral("a closing parenthesis is missing"));
            advance();
            // No parentheses are added here, because the inner SQL brings its own.
            return sql;
        }
        return comparison(values);
    }

    QString comparison(QVariantList &values)
    {
        // A bare AND, OR, NOT, IS or NULL arrives as a keyword, so a field of such a name has to
        // be written in brackets or double quotes.
        if (m_token.type != Token::Name)
            fail(QStringLiteral("a field name is expected"));
        const FileColumn *column = m_file->column(m_token.text);
        if (!column)
            fail(QStringLiteral("the table has no field '%1'").arg(m_token.text));
        // The SQL gets the table's own column name, quoted by the table, and not the spelling
        // typed in the filter.
        const QString name = m_file->quoted(column->name);
        advance();

        if (isWord("IS")) {
            advance();
            bool negated = false;
            if (isWord("NOT")) {
                negated = true;
                advance();
            }
            if (!isWord("NULL"))
                fail(QStringLiteral("NULL is expected after IS"));
            advance();
            return u'(' + name + (negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        }

        if (m_token.type != Token::Operator)
            fail(QStringLiteral("a comparison is expected after '%1'").arg(column->name));
        QString op = m_token.text == u"!=" ? QStringLiteral("<>") : m_token.text;
        advance();

        // In SQL a comparison with NULL is never true, so "= NULL" and "<> NULL" are turned into
        // the IS forms.
        if (isWord("NULL")) {
            if (op != u"=" && op != u"<>")
                fail(QStringLiteral("NULL can only be compared with = or <>"));
            advance();
            return u'(' + name + (op == u"=" ? QStringLiteral(" IS NULL)") : QStringLiteral(" IS NOT NULL)"));
        }

        const FieldKind kind = filecolumns::naturalFieldKind(column->kind);
        QVariant value;
        if (m_token.type == Token::Number) {
            if (kind != FieldKind::Number)
                fail(QStringLiteral("the field '%1' holds no numbers").arg(column->name));
            bool ok = false;
            // The tokenizer is lenient about points and exponents; something like "1.2.3" comes
            // through as one number token and is refused here.
            value = m_token.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("'%1' is not a number").arg(m_token.text));
        } else if (m_token.type == Token::Text) {
            if (kind == FieldKind::Number)
                fail(QStringLiteral("the number field '%1' is compared with a text").arg(column->name));
            if (kind == FieldKind::Date) {
                // ISO form is tried first, so it means the same under every locale. Whichever way
                // the date was typed, the bound value is its yyyy-MM-dd text.
                QDate date = QDate::fromString(m_token.text, Qt::ISODate);
                if (!date.isValid())
                    date = fieldtext::parseDate(m_token.text, QLocale()).value_or(QDate());
                if (!date.isValid())
                    fail(QStringLiteral("'%1' is not a date").arg(m_token.text));
                value = date.toString(Qt::ISODate);
            } else {
                value = m_token.text;
            }
        } else {
            fail(QStringLiteral("a value is expected after '%1'").arg(op));
        }
        advance();

        // A blank text field is stored as NULL; comparing with '' must find it.
        if (kind == FieldKind::Text && value.toString().isEmpty()) {
            // Both forms are complete without a bound value, so nothing may be appended to the
            // list. Comparisons such as "> ''" go on to the ordinary form below.
            if (op == u"=")
                return u'(' + name + QStringLiteral(" IS NULL OR ") + name + QStringLiteral(" = '')");
            if (op == u"<>")
                return u'(' + name + QStringLiteral(" IS NOT NULL AND ") + name + QStringLiteral(" <> '')");
        }
        // Appended together with the question mark written in the next line; one without the other
        // would shift the later values.
        values.append(value);
        return u'(' + name + u' ' + op + QStringLiteral(" ?)");
    }

    void advance()
    {
        const QString &s = m_text;
        qsizetype &i = m_position;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        m_token = Token{};
        // Set before anything can fail, so that errors found while reading a token point to its
        // start.
        m_token.position = i;
        if (i >= s.size())
            return;
        const QChar c = s.at(i);
        if (c == u'(' || c == u')') {
            m_token.type = c == u'(' ? Token::Open : Token::Close;
            m_token.text = c;
            ++i;
        } else if (c == u'\'') {
            m_token.type = Token::Text;
            m_token.text = quoted(u'\'');
        } else if (c == u'"') {
            m_token.type = Token::Name;
            m_token.text = quoted(u'"');
        } else if (c == u'[') {
            // There is no escape inside brackets: the first "]" ends the name, and spaces within
            // are kept.
            const qsizetype end = s.indexOf(u']', i + 1);
            if (end < 0)
                fail(QStringLiteral("a closing bracket is missing"));
            m_token.type = Token::Name;
            m_token.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            QString op = c;
            ++i;
            // Joins a following "=" to the operator, and ">" only after "<".
            if (i < s.size() && (s.at(i) == u'=' || (c == u'<' && s.at(i) == u'>')))
                op += s.at(i++);
            if (op == u"!")
                fail(QStringLiteral("unexpected '!'"));
            m_token.type = Token::Operator;
            // A sign or point starts a number when a digit or point follows, so "A=-5" reads as A,
            // = and -5. Further on a sign belongs to the number only right after an e: "1.5e-3" is
            // one token, "1-3" is two.
            m_token.text = op;
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < s.size() &&
                                   (s.at(i + 1).isDigit() || s.at(i + 1) == u'.'))) {
            const qsizetype start = i++;
            while (i < s.size() &&
                   (s.at(i).isDigit() || s.at(i) == u'.' || s.at(i) == u'e' || s.at(i) == u'E' ||
                    ((s.at(i) == u'-' || s.at(i) == u'+') && (s.at(i - 1) == u'e' || s.at(i - 1) == u'E'))))
                ++i;
            m_token.type = Token::Number;
            m_token.text = s.mid(start, i - start);
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i++;
            // Hyphens are part of a bare name, so "Cod-1" is one field and not a subtraction.
            while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == u'_' || s.at(i) == u'-'))
                ++i;
            m_token.text = s.mid(start, i - start);
            // Keywords match as whole words in any letter case: "or" is a keyword, "Order" a name.
            // Their text is stored in upper case because isWord() compares exactly.
            const QString upper = m_token.text.toUpper();
            if (upper == u"AND" || upper == u"OR" || upper == u"NOT" || upper == u"IS" || upper == u"NULL") {
                m_token.type = Token::Word;
                m_token.text = upper;
            } else {
                m_token.type = Token::Name;
            }
        } else {
            fail(QStringLiteral("unexpected '%1'").arg(c));
        }
    }

    QString quoted(QChar quote)
    {
        const QString &s = m_text;
        qsizetype &i = m_position;
        QString value;
        // Steps over the opening quote. A doubled quote stands for one, so 'O''Neil' gives O'Neil,
        // and '' alone gives an empty text.
        ++i;
        while (true) {
            if (i >= s.size())
                fail(QStringLiteral("a closing %1 is missing").arg(quote));
            if (s.at(i) == quote) {
                if (i + 1 < s.size() && s.at(i + 1) == quote) {
                    value += quote;
                    i += 2;
                    continue;
                }
                ++i;
                return value;
            }
            value += s.at(i++);
        }
    }

    const QString &m_text;
    const storage::Table *m_file;
    qsizetype m_position = 0;
    int m_depth = 0;
    Token m_token;
};

} // namespace

FilterExpression FilterExpression::parse(const QString &text, const storage::Table &file)
{
    return Parser(text, &file).parse();
}

std::optional<qsizetype> FilterExpression::tooDeepAt(const QString &text)
{
    try {
        // The null table is never used, because this walk does not reach comparison(). A place
        // that is too deep is returned before any unreadable text further on is met.
        return Parser(text, nullptr).tooDeepAt();
    } catch (const Exception &) {
        return std::nullopt; // a filter that cannot be read is refused when it is applied
    }
}

} // namespace tivelmar
