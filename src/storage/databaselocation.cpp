/*
 * Decides which database the program uses and keeps that choice in the user's settings. A server
 * named in the environment wins over the settings, and with neither the location has no server,
 * which stands for the SQLite table files. store and resolve share the keys under Database, so
 * what one writes the other must be able to read. Settings that cannot be used raise an error
 * naming the settings file instead of being passed over.
 */
#include "storage/databaselocation.h"

#include "core/errors.h"
#include "storage/filemodes.h"

#include <QSettings>
#include <memory>
#include <optional>

namespace tivelmar {

namespace {

const char environmentVariable[] = "TIVELMAR_DATABASE";
// Where the settings keep the other libpq settings of a connection, one key per keyword.
const QString optionsGroup = QStringLiteral("Database/Options/");

QString key(const char *name)
{
    return QStringLiteral("Database/") + QString::fromLatin1(name);
}

// A whole number the settings hold under Database/name; nothing when it is not there.
std::optional<int> settingNumber(const QSettings &settings, const char *name, const QString &label,
                                 int lowest, int highest, const QString &what)
{
    const QVariant value = settings.value(key(name));
    // An absent or empty entry leaves the choice to the caller's default, while one that is
    // present but wrong is an error: for the port, "5433" gives 5433, and "70000" or "abc" throws.
    if (!value.isValid() || value.toString().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    if (!ok || number < lowest || number > highest)
        throw EDBEngineError(QStringLiteral("The settings file %1 holds the %2 '%3', which is not %4")
                                 .arg(settings.fileName(), label, value.toString(), what));
    return number;
}

} // namespace

DatabaseLocation DatabaseLocation::current()
{
    const std::unique_ptr<QSettings> settings = userSettings();
    return resolve(qEnvironmentVariable(environmentVariable), *settings);
}

std::unique_ptr<QSettings> DatabaseLocation::userSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("tivelmar"), QStringLiteral("tivelmar"));
}

// The file goes through keepPrivate before the caller receives the settings, and so before
// anything is written through them.
std::unique_ptr<QSettings> DatabaseLocation::userSettingsToWrite()
{
    std::unique_ptr<QSettings> settings = userSettings();
    filemodes::keepPrivate(settings->fileName());
    return settings;
}

DatabaseLocation DatabaseLocation::resolve(const QString &environment, const QSettings &settings)
{
    DatabaseLocation location;
    // A variable holding only blanks counts as unset. Otherwise the settings are not consulted at
    // all, not even to fill in what the variable leaves out.
    if (!environment.trimmed().isEmpty()) {
        try {
            location.m_server = ServerConnection::parse(environment);
        } catch (const EDBEngineError &error) {
            // The parser knows nothing of where its text came from, so the variable's name is
            // added for the user.
            throw EDBEngineError(QStringLiteral("%1 (in the environment variable %2)")
                                     .arg(error.message(), QString::fromLatin1(environmentVariable)));
        }
        location.m_source = Source::Environment;
        return location;
    }
    // Checked ahead of the other keys, so a stored password is refused even when no server is
    // named.
    if (settings.contains(key("Password")))
        throw EDBEngineError(
            QStringLiteral("The settings file %1 holds a database password, which the program "
                           "never keeps in the clear: remove it and put the password in "
                           "~/.pgpass instead")
                .arg(settings.fileName()));
    const QString name = settings.value(key("Name")).toString();
    const QString host = settings.value(key("Host")).toString();
    // Neither name nor host means no server was chosen. A name without a host is accepted, but a
    // host without a name is refused below.
    if (name.isEmpty() && host.isEmpty())
        return location;
    if (name.isEmpty())
        throw EDBEngineError(
            QStringLiteral("The settings file %1 names a database server but no database (Database/Name)")
                .arg(settings.fileName()));
    ServerConnection server;
    server.host = host;
    server.database = name;
    server.user = settings.value(key("User")).toString();
    // Port 0 means none was given. The settings cannot hold it themselves, as the range starts at
    // 1, and store leaves the key out in that case.
    server.port =
        settingNumber(settings, "Port", QStringLiteral("port"), 1, 65535, QStringLiteral("a port number"))
            .value_or(0);
    server.answerTimeoutSeconds = settingNumber(settings, "AnswerTimeout", QStringLiteral("answer timeout"),
                                                1, 3600, QStringLiteral("a number of seconds from 1 to 3600"))
                                      .value_or(ServerConnection::defaultAnswerTimeoutSeconds);
    // allKeys gives full paths, so "Database/Options/sslmode" loses its 17-character prefix and
    // leaves the keyword "sslmode". An unknown keyword stops the program from connecting with a
    // setting silently dropped.
    for (const QString &setting : settings.allKeys()) {
        if (!setting.startsWith(optionsGroup))
            continue;
        const QString keyword = setting.mid(optionsGroup.size());
        if (!ServerConnection::takesOption(keyword))
            throw EDBEngineError(
                QStringLiteral("The settings file %1 holds the connection setting '%2', which "
                               "the program does not take")
                    .arg(settings.fileName(), keyword));
        server.options.append({keyword, settings.value(setting).toString()});
    }
    location.m_server = server;
    location.m_source = Source::Settings;
    return location;
}

void DatabaseLocation::store(QSettings &settings, const std::optional<ServerConnection> &server)
{
    // The file names the user's server and account: for no other account to read.
    filemodes::keepPrivate(settings.fileName());
    // Removing the group clears its subkeys as well, so no option or port of an earlier server
    // lingers beside the new ones. With no server given, nothing is written back, and resolve then
    // finds neither name nor host.
    settings.remove(QStringLiteral("Database"));
    if (server) {
        // Values that are empty or at their default are left out, and resolve puts the same values
        // back when the keys are missing.
        if (!server->host.isEmpty())
            settings.setValue(key("Host"), server->host);
        if (server->port > 0)
            settings.setValue(key("Port"), server->port);
        settings.setValue(key("Name"), server->database);
        if (!server->user.isEmpty())
            settings.setValue(key("User"), server->user);
        if (server->answerTimeoutSeconds != ServerConnection::defaultAnswerTimeoutSeconds)
            settings.setValue(key("AnswerTimeout"), server->answerTimeoutSeconds);
        // Every other setting given (sslmode, sslrootcert...), each under its own libpq keyword.
        for (const auto &[keyword, value] : server->options)
            settings.setValue(optionsGroup + keyword, value);
    }
    // QSettings holds changes in memory, so a failed write shows in the status only after sync.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw EDBEngineError(QStringLiteral("Cannot write the settings file %1").arg(settings.fileName()));
}

QString DatabaseLocation::describe() const
{
    // No server means the table files. resolve sets a server only together with the Environment or
    // Settings source, so the text in brackets below has something to say.
    if (!m_server)
        return QStringLiteral("the SQLite table files of the database folder");
    QString from;
    switch (m_source) {
    case Source::Environment:
        from =
            QStringLiteral("from the environment variable %1").arg(QString::fromLatin1(environmentVariable));
        break;
    case Source::Settings:
        from = QStringLiteral("from the user's settings");
        break;
    case Source::Default:
        break;
    }
    return QStringLiteral("PostgreSQL %1 (%2)").arg(m_server->describe(), from);
}

} // namespace tivelmar
