/*
 * Runs one automatic backup on a worker thread and hands its outcome back to the thread of this
 * object, where a failure is told and finished is emitted. The timer or a direct call reaches
 * start(), which launches the worker a single time. The worker turns exceptions into a failed
 * outcome and posts it through the event loop, so m_notices is not touched from the worker.
 */
#include "app/dailybackup.h"

#include "backup/backuperror.h"
#include "engines/sqlite/databasesetup.h"
#include "toolkit/tapplication.h"

#include <QTimer>

namespace tivelmar {

DailyBackup::DailyBackup(int delayMs, QString databaseName, QObject *parent)
    : QObject(parent)
    , m_databaseName(databaseName.isEmpty() ? databasesetup::programDatabaseName() : std::move(databaseName))
{
    // A negative delay sets no timer, and the backup then waits for a direct start().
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
    // Never reset, so start() after stop() does nothing either.
    m_started = true;
    m_worker = std::jthread([this, databaseName = m_databaseName](std::stop_token stop) {
        // Nothing may leave the thread: whatever goes wrong is reported as a failed backup.
        AutomaticBackup::Outcome outcome;
        const auto failed = [&outcome](const QString &why) {
            outcome = {};
            outcome.kind = AutomaticBackup::Outcome::Kind::Failed;
            outcome.message = why;
        };
        try {
            outcome = AutomaticBackup(databaseName).runIfDue(stop);
        } catch (const Exception &error) {
            failed(error.message());
        } catch (const std::exception &error) {
            failed(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            failed(QStringLiteral("an unexpected error occurred"));
        }
        // A stopped run posts nothing, so finished is not emitted for it.
        if (stop.stop_requested())
            return;
        // Queued to this object: dropped unharmed if it is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                if (outcome.kind == AutomaticBackup::Outcome::Kind::Failed && m_notices &&
                    !outcome.damagedFile.isEmpty())
                    m_notices->backupFailedOn(outcome.damagedFile);
                else if (outcome.kind == AutomaticBackup::Outcome::Kind::Failed)
                    TApplication::showException(EBackupError(
                        QStringLiteral("The daily backup could not be made. %1").arg(outcome.message)));
                emit finished(outcome.kind);
            },
            Qt::QueuedConnection);
    });
}

void DailyBackup::stop()
{
    // Not joinable before start() or after an earlier join, so repeated calls are harmless.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

} // namespace tivelmar
