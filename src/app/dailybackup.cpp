#include "app/dailybackup.h"

#include "backup/backuperror.h"
#include "data/databaselocation.h"
#include "data/databasesetup.h"
#include "toolkit/tapplication.h"

#include <QTimer>

namespace tivelmar {

DailyBackup::DailyBackup(int delayMs, QString databaseName, QObject *parent)
    : QObject(parent)
    , m_databaseName(databaseName.isEmpty() ? databasesetup::programDatabaseName() : std::move(databaseName))
{
    if (delayMs >= 0)
        QTimer::singleShot(delayMs, this, &DailyBackup::start);
}

DailyBackup::~DailyBackup()
{
    stop();
}

void DailyBackup::start()
{
    if (m_started)
        return;
    m_started = true;
    if (onServer()) {
        // The folder's table files are not the records in use: the server's own backup keeps those.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(AutomaticBackup::Outcome::Kind::NotDue); }, Qt::QueuedConnection);
        return;
    }
    m_worker = std::jthread([this, databaseName = m_databaseName](std::stop_token stop) {
        const AutomaticBackup::Outcome outcome = AutomaticBackup(databaseName).runIfDue(stop);
        if (stop.stop_requested())
            return;
        // Queued to this object: dropped unharmed if it is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                if (outcome.kind == AutomaticBackup::Outcome::Kind::Failed)
                    TApplication::showException(EBackupError(
                        QStringLiteral("The daily backup could not be made. %1").arg(outcome.message)));
                emit finished(outcome.kind);
            },
            Qt::QueuedConnection);
    });
}

bool DailyBackup::onServer()
{
    try {
        return DatabaseLocation::current().isServer();
    } catch (const Exception &) {
        return false; // a refused setting stops the start before this; the folder it is, then
    }
}

void DailyBackup::stop()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

} // namespace tivelmar
