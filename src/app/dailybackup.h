#pragma once

#include "backup/automaticbackup.h"

#include <QObject>
#include <QString>
#include <thread>

namespace tivelmar {

/// The program's daily backup, taken on a worker thread with connections of its own so that the
/// windows never wait for it. A failure is shown once in the application's error box; the program
/// goes on. Destroying the object (the program closing) stops the backup at once: an unfinished
/// backup is abandoned and leaves nothing behind. With a database server in use (DatabaseLocation)
/// nothing is copied: the folder's table files are not the records in use then.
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

signals:
    /// On the thread of this object, after a failure was shown.
    void finished(tivelmar::AutomaticBackup::Outcome::Kind kind);

private:
    static bool onServer();

    QString m_databaseName;
    bool m_started = false;
    std::jthread m_worker;
};

} // namespace tivelmar
