/*
 * Opens, watches and closes one PostgreSQL session and turns its failures into readable errors.
 * open registers the connection through connectOnce and then sets the session's parameters; exec
 * fills in a statement's values with withValues and hands a failure to fail. fail asks lostWith
 * whether the session is gone and closes it if so, after which isOpen tells the owner to connect
 * again, since exec does not reconnect. Qt's registry holds the connection, and the methods look
 * it up by m_connectionName instead of keeping a handle.
 */
#include "data/postgres/pgconnection.h"

#include "core/errors.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace tivelmar {

namespace {

QString driverName()
{
    return QStringLiteral("QPSQL");
}

// libpq's text without its hint lines and trailing "(QPSQL: Unable to connect)" and the like.
QString firstLine(const QString &text)
{
    // PostgreSQL puts details and hints on later lines. If the first line is blank, the whole
    // trimmed text is used, so a message is not lost.
    QString line = text.section(u'\n', 0, 0).trimmed();
    if (line.isEmpty())
        line = text.trimmed();
    return line;
}

} // namespace

// The object's address goes into the connection name, which keeps it unique among living objects;
// the class cannot be copied, so no two share a name.
PgConnection::PgConnection(ServerConnection server, QString purpose)
    : m_server(std::move(server))
    , m_purpose(std::move(purpose))
    , m_connectionName(QStringLiteral("tivelmar-pg-%1").arg(quintptr(this), 0, 16))
{}

PgConnection::~PgConnection()
{
    close();
}

bool PgConnection::driverAvailable()
{
    return QSqlDatabase::isDriverAvailable(driverName());
}

// Registers the connection and tries it once. A refusal leaves the name registered, so open has to
// call close after it.
QString PgConnection::connectOnce()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName(), m_connectionName);
    db.setHostName(m_server.host);
    if (m_server.port > 0)
        db.setPort(m_server.port);
    db.setDatabaseName(m_server.database);
    db.setUserName(m_server.user);
    QStringList options;
    // Keywords the connection string sets itself. The defaults below skip them: a connect_timeout
    // of 10 given there stays 10.
    QSet<QString> given;
    for (const auto &[keyword, value] : m_server.options) {
        options.append(keyword + QStringLiteral("='") + QString(value).replace(u'\'', QStringLiteral("\\'")) +
                       u'\'');
        given.insert(keyword);
    }
    // Unless told otherwise: give up on a server that does not answer within about the lock wait,
    // and notice a network that went dead under a session (over TCP) within seconds, not minutes.
    const std::pair<const char *, QString> defaults[] = {
        {"connect_timeout", QStringLiteral("2")},      {"keepalives_idle", QStringLiteral("5")},
        {"keepalives_interval", QStringLiteral("2")},  {"keepalives_count", QStringLiteral("2")},
        {"tcp_user_timeout", QStringLiteral("10000")}, {"application_name", m_purpose}};
    for (const auto &[keyword, value] : defaults)
        if (!given.contains(QString::fromLatin1(keyword)))
            options.append(QString::fromLatin1(keyword) + QStringLiteral("='") + value + u'\'');
    db.setConnectOptions(options.join(u';'));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // databaseText carries the message of libpq or the server; text() stands in when that is
        // empty.
        const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        const QString where = m_server.describe();
        QString message;
        // The tests look for pieces of English messages and the first match wins. A message that
        // fits none of them, such as one in another language, gets the general wording with its
        // first line.
        if (text.contains(QStringLiteral("password authentication failed")))
            message = QStringLiteral("The database server refused the login (%1): the password is wrong; the "
                                     "password comes from ~/.pgpass or the file PGPASSFILE names")
                          .arg(where);
        else if (text.contains(QStringLiteral("no password supplied")))
            message =
                QStringLiteral("The database server asks for a password (%1) and none is given: put it in "
                               "~/.pgpass or the file PGPASSFILE names")
                    .arg(where);
        else if (text.contains(QStringLiteral("does not exist")) && text.contains(QStringLiteral("database")))
            message = QStringLiteral("The database server has no such database (%1): %2")
                          .arg(where, firstLine(text));
        else if (text.contains(QStringLiteral("role")) && text.contains(QStringLiteral("does not exist")))
            message =
                QStringLiteral("The database server knows no such user (%1): %2").arg(where, firstLine(text));
        else if (text.contains(QStringLiteral("timeout expired")) ||
                 text.contains(QStringLiteral("Connection refused")) ||
                 text.contains(QStringLiteral("No such file or directory")) ||
                 text.contains(QStringLiteral("could not translate host name")) ||
                 text.contains(QStringLiteral("could not connect")) ||
                 text.contains(QStringLiteral("the database system is")))
            message = QStringLiteral("Cannot reach the database server (%1): %2").arg(where, firstLine(text));
        else
            message =
                QStringLiteral("Cannot connect to the database server (%1): %2").arg(where, firstLine(text));
        return message;
    }
    return {};
}

void PgConnection::open(int lockTimeoutMs)
{
    // Kept before anything can fail, so that reopen uses the same wait even after an open that
    // threw.
    m_lockTimeoutMs = lockTimeoutMs;
    close();
    if (!driverAvailable())
        throw EDBEngineError(QStringLiteral("The PostgreSQL driver of Qt Sql (QPSQL, Debian package "
                                            "libqt6sql6-psql) is not installed"));
    QString refused = connectOnce();
    if (!refused.isEmpty()) {
        close();
        throw EDBEngineError(refused);
    }
    QSqlDatabase db = database();
    QSqlQuery setup(db);
    // ISO dates do not depend on the server's settings. A lock_timeout of 0 would mean waiting
    // without limit, so a wait of 0 or less becomes 1 ms. statement_timeout = 0 lifts a limit set
    // for the user or the database, which could cut a long statement short.
    const bool ok = setup.exec(QStringLiteral("SET client_encoding = 'UTF8'")) &&
                    setup.exec(QStringLiteral("SET client_min_messages = warning")) &&
                    setup.exec(QStringLiteral("SET DateStyle = ISO")) &&
                    setup.exec(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, lockTimeoutMs))) &&
                    setup.exec(QStringLiteral("SET statement_timeout = 0"));
    if (!ok) {
        const QSqlError error = setup.lastError();
        close();
        throw EDBEngineError(QStringLiteral("Cannot set up the session on the database server (%1): %2")
                                 .arg(m_server.describe(), firstLine(error.text())));
    }
}

void PgConnection::reopen()
{
    open(m_lockTimeoutMs);
}

// May be called when nothing is open: an unregistered name ends it at once.
void PgConnection::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // This handle lives in a block of its own because removeDatabase expects no copy of the
        // connection to be in use. The false keeps Qt from opening a closed connection just to
        // close it.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool PgConnection::isOpen() const
{
    // By default Qt opens a registered connection that it finds closed. The false prevents that
    // here and in database(); such a session would lack the settings open makes.
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase PgConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// With the values 5 and a null, "a = ? AND b = '?' AND c = ?" becomes "a = 5 AND b = '?' AND c =
// NULL". Marks beyond the last value stay as they are, and surplus values are ignored.
QString PgConnection::withValues(const QString &sql, const QVariantList &values) const
{
    // Each '?' outside quoted text and quoted names takes the next value, quoted by the driver.
    const QSqlDriver *driver = database().driver();
    QString text;
    text.reserve(sql.size() + values.size() * 8);
    qsizetype next = 0;
    // The quote character the scan is inside of, null outside. A doubled quote closes and reopens
    // at once, so the mark in 'it''s ?' is still seen as quoted.
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?' && next < values.size()) {
            const QVariant &value = values.at(next++);
            // The field carries the value's type, by which the driver picks the form: a number
            // plain, a text in quotes and escaped.
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            text += driver->formatValue(field);
            continue;
        }
        text += c;
    }
    return text;
}

QSqlQuery PgConnection::exec(const QString &sql, const QVariantList &values, const QString &doing)
{
    QSqlQuery query(database());
    // Has to be set before the statement runs. The rows can then be read once and only forwards,
    // and with this driver unread rows are lost when another statement runs on the connection, so
    // a caller reads them out first.
    query.setForwardOnly(true);
    if (!query.exec(withValues(sql, values)))
        fail(doing.isEmpty() ? QStringLiteral("The database server refused a statement") : doing,
             query.lastError());
    return query;
}

PGconn *PgConnection::libpqHandle() const
{
    if (!isOpen())
        return nullptr;
    const QSqlDatabase db = database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver declares the handle as its libpq connection, under the struct's own name.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a PGconn *. The
    // connection belongs to the driver: it must not be finished by a caller or used after close.
    return *static_cast<PGconn *const *>(handle.constData());
}

bool PgConnection::lost()
{
    if (!isOpen())
        return true;
    // libpq knows whether the session is gone; a probe statement would fail in an aborted transaction too.
    if (PGconn *connection = libpqHandle()) {
        // A server that ended the session may have closed the socket without libpq reading it yet.
        if (PQstatus(connection) != CONNECTION_BAD && !PQisBusy(connection))
            PQconsumeInput(connection);
        return PQstatus(connection) == CONNECTION_BAD;
    }
    // Reached only when the driver gives no usable libpq handle.
    QSqlQuery probe(database());
    return !probe.exec(QStringLiteral("SELECT 1"));
}

bool PgConnection::lostWith(const QSqlError &error)
{
    // The server ends the session with these (shut down, restarted, crashed, starting up) before it
    // closes the socket, which libpq may not have noticed yet; class 08 is a broken connection.
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QStringLiteral("08")) || code == u"57P01" || code == u"57P02" || code == u"57P03")
        return true;
    return lost();
}

// Goes by the SQLSTATE code, which is the same in every server language. 55P03 is what the server
// answers when the lock_timeout set in open runs out.
QString PgConnection::describe(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    const QString text = firstLine(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    if (code == u"42501")
        return QStringLiteral("the database user has no right to do this (%1)").arg(text);
    if (code == u"55P03")
        return QStringLiteral("another desk holds a lock on it; try again in a moment (%1)").arg(text);
    if (code == u"42P01")
        return QStringLiteral("a table is missing on the server (%1); 'tivelmar-db init' makes it").arg(text);
    if (code == u"42703")
        return QStringLiteral("a field is missing on the server (%1)").arg(text);
    return text;
}

// The session is closed before the throw, so isOpen is already false when a caller catches the
// error. After other failures the session stays open, but a transaction in it accepts nothing more
// until it is rolled back.
void PgConnection::fail(const QString &doing, const QSqlError &error)
{
    if (lostWith(error)) {
        close(); // the next action connects again
        const QString code = error.nativeErrorCode();
        const QString why = code == u"57P01" || code == u"57P02"
                                ? QStringLiteral("the server was stopped or restarted")
                                : firstLine(error.text());
        throw EDBEngineError(QStringLiteral("%1: the connection to the database server (%2) was lost (%3); "
                                            "the next action connects again")
                                 .arg(doing, m_server.describe(), why));
    }
    throw EDBEngineError(QStringLiteral("%1: %2").arg(doing, describe(error)));
}

} // namespace tivelmar
