/*
 * Tells of damaged table files in message boxes and holds a backup failure back until the same
 * file's damage notice has been closed. Either event may come first: both entry points end in
 * showPendingBackupFailures(), which pairs the two lists.
 */
#include "app/damagenotices.h"

#include "data/enginesession.h"
#include "toolkit/messageboxes.h"

namespace tivelmar {

DamageNotices::DamageNotices(QObject *parent)
    : QObject(parent)
{
    // Queued: the verdict may be taken inside a write, which the box must not interrupt.
    connect(&EngineSession::instance(), &EngineSession::tableFileDamaged, this, &DamageNotices::notice,
            Qt::QueuedConnection);
}

void DamageNotices::notice(const QString &fileName, const QString &damage)
{
    m_showing = true;
    showMessage(QStringLiteral("O arquivo de dados está danificado e foi aberto somente para leitura; "
                               "nada pode ser alterado nele. Restaure-o de uma cópia de segurança "
                               "(tivelmar-db backups, tivelmar-db restore).\n\n%1: %2")
                    .arg(fileName, damage));
    m_showing = false;
    m_noticed.append(fileName);
    showPendingBackupFailures();
}

void DamageNotices::backupFailedOn(const QString &fileName)
{
    m_backupFailed.append(fileName);
    showPendingBackupFailures();
}

void DamageNotices::showPendingBackupFailures()
{
    // The entry stays in its list for the pass that follows once the open box is closed.
    if (m_showing)
        return;
    for (qsizetype i = 0; i < m_backupFailed.size();) {
        const QString fileName = m_backupFailed.at(i);
        if (!m_noticed.contains(fileName, Qt::CaseInsensitive)) {
            ++i;
            continue;
        }
        // Removed before the box opens: i may be stale afterwards, and a pass run meanwhile must
        // not show this failure again.
        m_backupFailed.removeAt(i);
        m_showing = true;
        showMessage(QStringLiteral("A cópia de segurança diária não foi feita: o arquivo de dados %1 está "
                                   "danificado. Restaure-o de uma cópia de segurança (tivelmar-db backups, "
                                   "tivelmar-db restore); a cópia diária é feita de novo no próximo dia.")
                        .arg(fileName));
        m_showing = false;
        // With A and B waiting and only B noticed, B is shown at i = 1; restarting finds A if its
        // notice came during that box.
        i = 0; // a notice may have come meanwhile
    }
}

} // namespace tivelmar
