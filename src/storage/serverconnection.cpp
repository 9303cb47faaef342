/*
 * Turns a keyword=value connection string into a ServerConnection and writes one out again.
 * parse() walks the text once with a single index, taking a keyword, an equals sign and a bare or
 * quoted value on each turn, then sends the pair to its own field or to the options list. The
 * first fault ends the parse with an exception from refuse(), so no half-filled result is
 * returned. connectionString() rebuilds the text from the fields, while describe() gives a shorter
 * form for messages.
 */
#include "storage/serverconnection.h"

#include "core/errors.h"

#include <QSet>

namespace tivelmar {

namespace {

// The libpq keywords a connection of the program may carry besides host, port, dbname and user.
const QSet<QString> &otherKeywords()
{
    // Built on the first call and shared from then on. A keyword added here is accepted by both
    // parse() and takesOption() and lands in options without further code.
    static const QSet<QString> keywords{QStringLiteral("hostaddr"),
                                        QStringLiteral("passfile"),
                                        QStringLiteral("connect_timeout"),
                                        QStringLiteral("application_name"),
                                        QStringLiteral("sslmode"),
                                        QStringLiteral("sslrootcert"),
                                        QStringLiteral("sslcert"),
                                        QStringLiteral("sslkey"),
                                        QStringLiteral("sslcrl"),
                                        QStringLiteral("gssencmode"),
                                        QStringLiteral("krbsrvname"),
                                        QStringLiteral("target_session_attrs"),
                                        QStringLiteral("keepalives"),
                                        QStringLiteral("keepalives_idle"),
                                        QStringLiteral("keepalives_interval"),
                                        QStringLiteral("keepalives_count"),
                                        QStringLiteral("tcp_user_timeout"),
                                        QStringLiteral("channel_binding"),
                                        QStringLiteral("require_auth")};
    return keywords;
}

QString quoted(const QString &value)
{
    // An empty value must not go bare: parse() skips blanks after the equals sign, so "user=
    // host=x" would read "host=x" as the user. It is written as two quotes instead.
    if (!value.isEmpty() && !value.contains(u' ') && !value.contains(u'\'') && !value.contains(u'\\') &&
        !value.contains(u'='))
        return value;
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would itself be doubled. The value a'b comes out as 'a\'b'.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

[[noreturn]] void refuse(const QString &why)
{
    throw EDBEngineError(QStringLiteral("The database connection string is refused: %1").arg(why));
}

} // namespace

ServerConnection ServerConnection::parse(const QString &connectionString)
{
    const QString text = connectionString.trimmed();
    if (text.startsWith(QStringLiteral("postgres://")) || text.startsWith(QStringLiteral("postgresql://")))
        refuse(
            QStringLiteral("write it as keyword=value pairs (host=... dbname=... user=...), not as a URI"));
    ServerConnection result;
    QSet<QString> seen;
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && text.at(at).isSpace())
            ++at;
    };
    while (true) {
        skipBlanks();
        if (at >= text.size())
            break;
        const qsizetype keyStart = at;
        // A keyword ends at a blank or an equals sign, and blanks are skipped on both sides of the
        // sign, so "port = 5432" reads like "port=5432". An empty keyword gets through here and is
        // refused below as unknown.
        while (at < text.size() && !text.at(at).isSpace() && text.at(at) != u'=')
            ++at;
        const QString keyword = text.mid(keyStart, at - keyStart);
        skipBlanks();
        if (at >= text.size() || text.at(at) != u'=')
            refuse(QStringLiteral("'%1' is not followed by '=' and a value").arg(keyword));
        ++at;
        skipBlanks();
        QString value;
        if (at < text.size() && text.at(at) == u'\'') {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const QChar c = text.at(at++);
                // A backslash takes the next character as it stands, so \' does not close the
                // value. One that ends the text is kept as an ordinary character, and the value is
                // then refused as unclosed.
                if (c == u'\\' && at < text.size()) {
                    value += text.at(at++);
                } else if (c == u'\'') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                refuse(QStringLiteral("the value of '%1' has no closing quote").arg(keyword));
        } else {
            // A bare value runs to the next blank; quotes, backslashes and equals signs inside it
            // are kept unchanged. At the end of the text it may be empty.
            while (at < text.size() && !text.at(at).isSpace())
                value += text.at(at++);
        }
        // The message leaves the value out, so the password does not travel with the exception.
        if (keyword == u"password")
            refuse(QStringLiteral("it holds a password, which would be stored or shown in the clear; put the "
                                  "password in ~/.pgpass (or the file PGPASSFILE names) instead"));
        // Holds for fields and options alike, even when both values are equal; otherwise a later
        // host would silently replace the earlier one.
        if (seen.contains(keyword))
            refuse(QStringLiteral("'%1' is given twice").arg(keyword));
        seen.insert(keyword);
        if (keyword == u"host") {
            result.host = value;
        } else if (keyword == u"port") {
            // toInt() clears ok for empty, non-numeric or overflowing text. As 0 is refused too, a
            // port of 0 in the result means that none was given.
            bool ok = false;
            result.port = value.toInt(&ok);
            if (!ok || result.port <= 0 || result.port > 65535)
                refuse(QStringLiteral("the port '%1' is not a port number").arg(value));
        } else if (keyword == u"answer_timeout") {
            // Kept in its own field and not in options. Both ends count: 1 and 3600 pass, 0 and
            // 3601 are refused.
            bool ok = false;
            result.answerTimeoutSeconds = value.toInt(&ok);
            if (!ok || result.answerTimeoutSeconds <= 0 || result.answerTimeoutSeconds > 3600)
                refuse(QStringLiteral("the answer timeout '%1' is not a number of seconds from 1 to 3600")
                           .arg(value));
        } else if (keyword == u"dbname") {
            result.database = value;
        } else if (keyword == u"user") {
            result.user = value;
        } else if (otherKeywords().contains(keyword)) {
            // The order is kept, and operator== compares it: the same options given in another
            // order make an unequal connection.
            result.options.append({keyword, value});
        } else {
            refuse(QStringLiteral("'%1' is not a connection setting the program takes").arg(keyword));
        }
    }
    // The database is the one required setting; dbname='' fails here just as a missing dbname
    // does.
    if (result.database.isEmpty())
        refuse(QStringLiteral("it names no database (dbname=...)"));
    return result;
}

bool ServerConnection::takesOption(const QString &keyword)
{
    return otherKeywords().contains(keyword);
}

QString ServerConnection::connectionString() const
{
    QStringList parts;
    if (!host.isEmpty())
        parts.append(QStringLiteral("host=") + quoted(host));
    if (port > 0)
        parts.append(QStringLiteral("port=%1").arg(port));
    parts.append(QStringLiteral("dbname=") + quoted(database));
    if (!user.isEmpty())
        parts.append(QStringLiteral("user=") + quoted(user));
    for (const auto &[keyword, value] : options)
        parts.append(keyword + u'=' + quoted(value));
    // The default is left out: 5 seconds writes nothing and parse() restores 5, while 30 writes
    // answer_timeout=30.
    if (answerTimeoutSeconds != defaultAnswerTimeoutSeconds)
        parts.append(QStringLiteral("answer_timeout=%1").arg(answerTimeoutSeconds));
    return parts.join(u' ');
}

QString ServerConnection::describe() const
{
    // Options and the answer timeout are left out of this text.
    QString text = QStringLiteral("database %1").arg(database);
    text += host.isEmpty() ? QStringLiteral(" on the local server") : QStringLiteral(" on %1").arg(host);
    if (port > 0)
        text += QStringLiteral(", port %1").arg(port);
    if (!user.isEmpty())
        text += QStringLiteral(", as user %1").arg(user);
    return text;
}

} // namespace tivelmar
