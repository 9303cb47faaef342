#pragma once

#include "backup/automaticbackup.h"

#include "app/damagenotices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <thread>

namespace tivelmar {

/// The program's daily backup, taken on a worker thread with connections of its own so that the
/// windows never wait for it. A failure is shown once in the application's error box; the program
/// goes on. Destroying the object (the program closing) stops the backup at once: an unfinished
/// backup is abandoned and leaves nothing behind. With a database server in use it backs up the
/// server's tables (never the folder's table files, which are not the records in use then).
class DailyBackup : public QObject {
    Q_OBJECT
public:
    /// Starts after delayMs of the event loop running, so that the first windows are drawn first.
    explicit DailyBackup(int delayMs = 2000, QString databaseName = {}, QObject *parent = nullptr);
    ~DailyBackup() override;

    /// Starts the worker now (once; later calls do nothing).
    void start();
    /// Asks the worker to stop and waits for it to go.
    void stop();
    /// Where a failure on a damaged table file is told, after that file's own notice; without
    /// it, every failure shows in the application's error box.
    void setDamageNotices(DamageNotices *notices) { m_notices = notices; }

signals:
    /// On the thread of this object, after a failure was shown.
    void finished(tivelmar::AutomaticBackup::Outcome::Kind kind);

private:
    QString m_databaseName;
    QPointer<DamageNotices> m_notices;
    bool m_started = false;
    std::jthread m_worker;
};

} // namespace tivelmar
