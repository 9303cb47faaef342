#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tivelmar {

/// The program's notices of damaged table files, in its own words: one for each file whose check
/// finds it damaged (it is open for reading only from then on), and the daily backup's failure on
/// such a file after that file's notice, never before it nor inside it.
class DamageNotices : public QObject {
    Q_OBJECT
public:
    /// Listens to the engine session's verdicts from now on, while this object lives.
    explicit DamageNotices(QObject *parent = nullptr);

    /// The daily backup failed because the table file is damaged: said once the file's own
    /// notice has been shown and answered.
    void backupFailedOn(const QString &fileName);

private:
    void notice(const QString &fileName, const QString &damage);
    void showPendingBackupFailures();

    QStringList m_noticed;      // files whose notice was shown (and answered)
    QStringList m_backupFailed; // files whose backup failure waits for their notice
    bool m_showing = false;
};

} // namespace tivelmar
