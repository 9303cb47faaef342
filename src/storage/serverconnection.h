#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace tivelmar {

/// A PostgreSQL server database as the program reaches it: host (a name, an address or a socket
/// folder), port, database, user, and further libpq settings (sslmode, connect_timeout, passfile...).
/// Never holds a password: libpq reads it from ~/.pgpass or the file PGPASSFILE names.
struct ServerConnection {
    QString host; ///< empty: libpq's default (the local socket)
    int port = 0; ///< 0: libpq's default (5432)
    QString database;
    QString user;                               ///< empty: the login name
    QList<std::pair<QString, QString>> options; ///< other keywords, in the order given
    /// How long the program waits for the server's answer to a statement or a connection attempt
    /// before it tells the user that the server does not answer (answer_timeout=SECONDS in a
    /// connection string, Database/AnswerTimeout in the settings).
    int answerTimeoutSeconds = defaultAnswerTimeoutSeconds;
    static constexpr int defaultAnswerTimeoutSeconds = 5;

    /// Reads a libpq connection string of keyword=value pairs (values may be quoted with '...').
    /// Throws EDBEngineError naming the fault: a password in it (it would end up stored or in a
    /// process list: use ~/.pgpass), an unknown keyword, a URI, a malformed pair, no database.
    static ServerConnection parse(const QString &connectionString);
    /// Whether the keyword is one of the other libpq settings a connection may carry (sslmode...).
    static bool takesOption(const QString &keyword);

    /// The libpq connection string of these settings (values quoted where needed).
    QString connectionString() const;
    /// "database tivelmar on /run/postgresql, port 5432, as user ana", for messages.
    QString describe() const;
    bool operator==(const ServerConnection &) const = default;
};

} // namespace tivelmar
