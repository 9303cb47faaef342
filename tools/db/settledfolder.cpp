/*
 * Looks up the file of each table layout in a folder and, when at least one has a pending journal,
 * copies those found into a temporary folder, where opening each copy for writing makes SQLite
 * settle it. A reader then opens the files under path() and passes its messages through named(),
 * so that they speak of the database folder again.
 */
#include "settledfolder.h"

#include "core/errors.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/tablefilecheck.h"
#include "storage/databasefolder.h"
#include "storage/tableschemas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tivelmar {

SettledFolder::SettledFolder(const QString &folder)
    : m_folder(folder)
{
    QStringList found;
    for (const TableSpec &spec : tableschemas::all())
        if (const std::optional<QString> path = databasefolder::findEntry(folder, spec.fileName)) {
            found.append(*path);
            if (tablefilecheck::hasPendingJournal(*path))
                m_pending.append(QFileInfo(*path).fileName());
        }
    if (m_pending.isEmpty())
        return;
    m_copy = std::make_unique<QTemporaryDir>();
    if (!m_copy->isValid())
        throw Exception(QStringLiteral("Cannot make a temporary folder to check %1 in").arg(folder));
    for (const QString &path : std::as_const(found)) {
        const QString copy = QDir(m_copy->path()).filePath(QFileInfo(path).fileName());
        QFile::copy(path, copy);
        // SQLite finds a journal by its file's name plus "-journal", so the copy's journal must
        // follow the copy's name.
        QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal"));
    }
    // A loop of its own: the files and journals are copied before the first copy is opened.
    for (const QString &path : std::as_const(found)) {
        try {
            // The first read on a connection that may write settles the journal.
            SqliteConnection settling(QDir(m_copy->path()).filePath(QFileInfo(path).fileName()),
                                      SqliteConnection::Mode::ReadWrite);
            settling.number(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const Exception &) {
            // What cannot be settled the check itself reports.
        }
    }
}

QString SettledFolder::path() const
{
    return m_copy ? m_copy->path() : m_folder;
}

QString SettledFolder::named(QString text) const
{
    return m_copy ? text.replace(m_copy->path(), m_folder) : text;
}

} // namespace tivelmar
