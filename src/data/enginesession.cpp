#include "data/enginesession.h"

#include "core/errors.h"
#include "data/databasefolder.h"
#include "data/tablefile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tivelmar {

namespace {
const char sessionObjectName[] = "tivelmar-engine-session";
}

EngineSession::EngineSession(QObject *parent)
    : QObject(parent)
{
    setObjectName(QString::fromLatin1(sessionObjectName));
}

EngineSession &EngineSession::instance()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        throw EDBEngineError(
            QStringLiteral("The table engine needs the application object to be made first"));
    if (auto *session = app->findChild<EngineSession *>(QString::fromLatin1(sessionObjectName),
                                                        Qt::FindDirectChildrenOnly))
        return *session;
    return *new EngineSession(app); // owned by the application object
}

void EngineSession::reset()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        delete app->findChild<EngineSession *>(QString::fromLatin1(sessionObjectName),
                                               Qt::FindDirectChildrenOnly);
}

std::shared_ptr<TableFile> EngineSession::openTable(const QString &databaseName, const QString &tableName)
{
    const std::optional<QString> folder = databasefolder::resolve(databaseName);
    if (!folder)
        throw EDBEngineError(QStringLiteral("The database folder %1 does not exist (looked for %2)")
                                 .arg(databaseName, databasefolder::mappedPath(databaseName)));
    QString fileName = tableName.trimmed();
    if (fileName.isEmpty())
        throw EDBEngineError(QStringLiteral("No table name is given"));
    std::optional<QString> path = databasefolder::findEntry(*folder, fileName);
    if (!path && QFileInfo(fileName).suffix().isEmpty())
        path = databasefolder::findEntry(*folder, fileName + QStringLiteral(".DB"));
    if (!path || !QFileInfo(*path).isFile())
        throw EDBEngineError(QStringLiteral("The table file %1 does not exist in the database folder %2")
                                 .arg(fileName, *folder));

    const QString key = QFileInfo(*path).canonicalFilePath();
    for (auto it = m_files.begin(); it != m_files.end();)
        it = it->second.expired() ? m_files.erase(it) : std::next(it);
    if (auto found = m_files.find(key); found != m_files.end())
        if (std::shared_ptr<TableFile> file = found->second.lock())
            return file;
    std::shared_ptr<TableFile> file = TableFile::open(key, m_busyTimeout);
    m_files[key] = file;
    return file;
}

int EngineSession::openFileCount() const
{
    int count = 0;
    for (const auto &entry : m_files)
        count += entry.second.expired() ? 0 : 1;
    return count;
}

} // namespace tivelmar
