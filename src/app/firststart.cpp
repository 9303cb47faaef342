#include "app/firststart.h"

#include "engines/sqlite/databasesetup.h"
#include "reports/projectfile.h"
#include "storage/databasefolder.h"
#include "storage/databaselocation.h"
#include "storage/tableschemas.h"
#include "toolkit/messageboxes.h"

#include <QDir>
#include <QFileInfo>

namespace tivelmar::firststart {

namespace {

// A link whose target is gone (a share not mounted) is a root that was made.
bool rootExists()
{
    const QFileInfo root(databasefolder::root());
    return root.exists() || root.isSymLink();
}

bool onTableFiles()
{
    try {
        return !DatabaseLocation::current().isServer();
    } catch (const std::exception &) {
        return false; // a refused setting is the start's own error to tell
    }
}

} // namespace

QString question(const QString &path)
{
    return QStringLiteral("Nenhum banco de dados foi encontrado em %1. Criar um banco de dados novo?")
        .arg(QDir::toNativeSeparators(path));
}

bool offerNewDatabase()
{
    // A root that exists was made by someone: what is missing under it is a fault to be told,
    // never papered over with empty tables.
    if (rootExists() || !onTableFiles())
        return true;
    const QString databaseName = databasesetup::programDatabaseName();
    if (!confirm(question(databasefolder::mappedPath(databaseName))))
        return false;
    databasesetup::createDatabase(databaseName);
    projectfile::writeDefaultProject(projectfile::programProjectFile());
    return true;
}

QString missingDatabaseHint()
{
    if (!rootExists() || !onTableFiles())
        return {};
    const std::optional<QString> folder = databasefolder::resolve(databasesetup::programDatabaseName());
    bool missing = !folder;
    for (const TableSpec &spec : tableschemas::all())
        missing = missing || !databasefolder::findEntry(*folder, spec.fileName);
    if (!missing)
        return {};
    return QStringLiteral("Para criar o que falta (nada do que existe é apagado), use tivelmar-db init; "
                          "para ver o que está errado, tivelmar-db check.");
}

} // namespace tivelmar::firststart
