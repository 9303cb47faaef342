#pragma once

#include "storage/serverconnection.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace tivelmar {

/// Where the program's three tables live. Without any setting: the SQLite table files of the
/// database folder the window definitions name. With a server connection in the user's settings
/// (~/.config/tivelmar/tivelmar.conf, group "Database": Host, Port, Name, User), or in the
/// environment variable TIVELMAR_DATABASE (a libpq connection string, which wins): the three
/// tables of that PostgreSQL database. No password is ever read from or written to either place.
class DatabaseLocation {
public:
    enum class Source { Default, Settings, Environment };

    /// The location in force for this program: TIVELMAR_DATABASE, else the user's settings.
    /// Throws EDBEngineError when either holds a connection that is refused (a password in it,
    /// an unknown keyword...), saying where it was found.
    static DatabaseLocation current();
    /// The same from given inputs (tests): environment is TIVELMAR_DATABASE's value (empty: unset).
    static DatabaseLocation resolve(const QString &environment, const QSettings &settings);

    /// The user's own settings file (~/.config/tivelmar/tivelmar.conf).
    static std::unique_ptr<QSettings> userSettings();
    /// The same, to write to: the file is made private first (0600, its folder 0700), and a
    /// QSettings write keeps the access of the file it replaces.
    static std::unique_ptr<QSettings> userSettingsToWrite();
    /// Writes a server connection into settings, or removes it (std::nullopt: back to the folder).
    static void store(QSettings &settings, const std::optional<ServerConnection> &server);

    bool isServer() const { return m_server.has_value(); }
    const std::optional<ServerConnection> &server() const { return m_server; }
    Source source() const { return m_source; }
    /// One line for people: "PostgreSQL database x on y, port 5432, as user z (from TIVELMAR_DATABASE)"
    /// or "the SQLite table files of the database folder".
    QString describe() const;

private:
    std::optional<ServerConnection> m_server;
    Source m_source = Source::Default;
};

} // namespace tivelmar
