/*
 * Holds the storage engine through which the process opens its tables. The session is a named
 * child of the application object, made at the first instance() call and found by that name
 * afterwards. It starts with the table-file engine; the first openTable() settles whether a server
 * engine replaces it, unless setEngine() has already done so.
 */
#include "data/enginesession.h"

#include "core/errors.h"
#include "engines/enginechoice.h"
#include "storage/databaselocation.h"
#include "storage/storagetable.h"

#include <QCoreApplication>
#include <QPointer>

namespace tivelmar {

namespace {
const char sessionObjectName[] = "tivelmar-engine-session";
}

// The engine gets functions instead of values, so a later change of the timeout or of a flag
// reaches it without a new engine.
EngineSession::EngineSession(QObject *parent)
    : QObject(parent)
    , m_engine(engines::tableFiles({
          [this] { return m_busyTimeout; },
          [this] { return m_inspectOnly; },
          // A file's verdict may come after a reset has let this session go.
          [session = QPointer(this)](const QString &fileName, const QString &damage) {
              if (session)
                  emit session->tableFileDamaged(fileName, damage);
          },
          [this] { return m_holdChecks; },
      }))
{
    // instance() and reset() find the session by this name; without it each instance() call would
    // make another one.
    setObjectName(QString::fromLatin1(sessionObjectName));
}

EngineSession::~EngineSession() = default;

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
    // Deleting does nothing when no session was made. References obtained from instance() are no
    // longer valid afterwards.
    if (QCoreApplication *app = QCoreApplication::instance())
        delete app->findChild<EngineSession *>(QString::fromLatin1(sessionObjectName),
                                               Qt::FindDirectChildrenOnly);
}

std::shared_ptr<storage::Table> EngineSession::openTable(const QString &databaseName,
                                                         const QString &tableName)
{
    if (!m_engineChosen)
        chooseEngine();
    // The layout is upgraded once per database name, letter case aside. The name is noted after
    // the upgrade, so one that throws is tried again at the next open; an inspecting session
    // neither upgrades nor notes it.
    if (!m_inspectOnly && !m_upgraded.contains(databaseName.toLower())) {
        m_engine->upgradeLayout(databaseName);
        m_upgraded.insert(databaseName.toLower());
    }
    return m_engine->openTable(databaseName, tableName);
}

void EngineSession::chooseEngine()
{
    // A server that cannot be reached fails this open and is tried again at the next.
    const DatabaseLocation location = DatabaseLocation::current();
    if (location.isServer())
        m_engine = engines::server(*location.server(), m_busyTimeout);
    // Set last, so that an exception above leaves the choice open.
    m_engineChosen = true;
}

void EngineSession::setEngine(std::unique_ptr<storage::Engine> engine)
{
    // A null engine is ignored. A new one starts with no databases noted as upgraded, so it does
    // its own upgrades.
    if (engine) {
        m_engine = std::move(engine);
        m_engineChosen = true;
        m_upgraded.clear();
    }
}

int EngineSession::openFileCount() const
{
    return m_engine->openFileCount();
}

} // namespace tivelmar
