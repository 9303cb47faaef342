/*
 * Carries out the backup, backups and restore commands and prints their outcome as plain text. run
 * picks the command by its word and the number of arguments; the function for it opens a
 * BackupStore, leaves the work to the store or to backuprestore, and words the result through the
 * small formatting helpers. Those functions return 0 or throw: an Exception ends in run as a line
 * on err and exit code 1. Arguments that fit none of the three give std::nullopt, so the caller
 * can try its other commands.
 */
#include "backupcommands.h"

#include "toolout.h"

#include "backup/backuperror.h"
#include "backup/backupfolder.h"
#include "backup/backupfolderlock.h"
#include "backup/backuprestore.h"
#include "backup/backupstore.h"
#include "backup/tablesnapshot.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLocale>

namespace tivelmar::dbtool::backupcommands {

namespace {

QString when(const QDateTime &taken)
{
    return taken.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The C locale gives the same text on every desk. The traditional format counts in steps of 1024
// but writes kB and MB: 1536 bytes become "1.5 kB".
QString size(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// A negative number stands for a count that is not known, so it must not reach the reader as a
// number; 0 is a real count and prints as "0".
QString count(qint64 rows)
{
    return rows < 0 ? QStringLiteral("-") : QString::number(rows);
}

// "1 student", "2 students"; a count the manifest lacks stays "-".
QString counted(qint64 rows, const char *one, const char *many)
{
    // Only exactly 1 takes the singular, so 0 gives "0 students" and an unknown count "-
    // students".
    return QStringLiteral("%1 %2").arg(count(rows), QLatin1StringView(rows == 1 ? one : many));
}

QString summary(const BackupEntry &entry)
{
    return QStringLiteral("%1, %2, %3, %4")
        .arg(counted(entry.rows(QStringLiteral("Alunos.DB")), "student", "students"),
             counted(entry.rows(QStringLiteral("Instrutores.DB")), "instructor", "instructors"),
             counted(entry.rows(QStringLiteral("Presenca.DB")), "entry", "entries"), size(entry.bytes()));
}

// What the backup found when it read its copies back as a restore will.
void writeNotes(const BackupEntry &entry, QIODevice &out)
{
    for (const BackupTable &table : entry.tables)
        for (const QString &note : table.notes)
            writeLine(out, QStringLiteral("Note: %1").arg(note));
}

QString datedAheadNote()
{
    return QStringLiteral("dated after now: the clock may be wrong");
}

int backup(const QString &databaseName, const QString &folder, QIODevice &out)
{
    BackupStore store(folder.isEmpty() ? backupfolder::location(databaseName) : folder);
    const std::unique_ptr<TableSnapshotSource> source = snapshotSourceFor(databaseName);
    // Held until the function returns, so that making the backup and rotating the folder happen
    // under one hold of the lock.
    const std::shared_ptr<BackupFolderLock> held = store.hold();
    const BackupEntry entry = store.make(*source, BackupKind::Manual);
    writeLine(out,
              QStringLiteral("Backup %1 made in %2: %3").arg(entry.name, store.folder(), summary(entry)));
    writeNotes(entry, out);
    // Rotation comes last: when make throws, this line is not reached and no older backup is given
    // up for one that was never finished. The new backup's name goes along with the call.
    const backuprotation::Verdict verdict = store.rotate(entry.name);
    if (!verdict.expired.isEmpty())
        writeLine(out,
                  QStringLiteral("Older backups let go by the rotation: %1").arg(verdict.expired.join(u' ')));
    for (const QString &name : verdict.datedAhead)
        writeLine(out, QStringLiteral("Kept %1, %2").arg(name, datedAheadNote()));
    return 0;
}

int list(const QString &databaseName, const QString &folder, QIODevice &out)
{
    // The usual folder is missing until the first backup; a folder named by hand that is not
    // there is most likely mistyped, and "none" would hide it.
    if (const QFileInfo named(folder); !folder.isEmpty() && !named.isDir())
        throw EBackupError(QStringLiteral("Cannot list the backups in %1: %2")
                               .arg(folder, named.exists() ? QStringLiteral("it is a file, not a folder")
                                                           : QStringLiteral("there is no such folder")));
    const BackupStore store(folder.isEmpty() ? backupfolder::location(databaseName) : folder);
    const QList<BackupEntry> entries = store.list();
    writeLine(out, QStringLiteral("Backups in %1:").arg(store.folder()));
    if (entries.isEmpty()) {
        writeLine(out, QStringLiteral("none"));
        return 0;
    }
    // Takes at most six cells, one for each width. The first two and the last are left-justified;
    // those between are right-justified one short of their width and followed by a space, so "12"
    // under STUDENTS is six spaces, "12" and a space. Justifying pads but does not cut, so a long
    // last cell stays whole.
    const auto row = [](const QStringList &cells) {
        static const int widths[] = {24, 20, 9, 12, 9, 10};
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i)
            line += i < 2 || i == cells.size() - 1 ? cells.at(i).leftJustified(widths[i])
                                                   : cells.at(i).rightJustified(widths[i] - 1) + u' ';
        return line.trimmed();
    };
    writeLine(out, row({QStringLiteral("NAME"), QStringLiteral("TAKEN"), QStringLiteral("STUDENTS"),
                        QStringLiteral("INSTRUCTORS"), QStringLiteral("ENTRIES"), QStringLiteral("SIZE")}));
    for (const BackupEntry &entry : entries) {
        // Remarks are added to the size because it is the last cell, where extra length moves no
        // other column. One backup can collect several of them.
        QString last = size(entry.bytes());
        if (entry.kind == BackupKind::BeforeRestore)
            last += QStringLiteral("  (kept before a restore)");
        if (entry.taken > store.now())
            last += QStringLiteral("  (%1)").arg(datedAheadNote());
        for (const BackupTable &table : entry.tables)
            if (table.damaged)
                last += QStringLiteral("  (%1 kept damaged, as it was found)").arg(table.fileName);
        writeLine(out, row({entry.name, when(entry.taken), count(entry.rows(QStringLiteral("Alunos.DB"))),
                            count(entry.rows(QStringLiteral("Instrutores.DB"))),
                            count(entry.rows(QStringLiteral("Presenca.DB"))), last}));
    }
    return 0;
}

int restore(const QString &databaseName, const QString &name, QIODevice &out)
{
    // Unlike the other two commands, restore takes no folder: the store is the usual one for this
    // database.
    BackupStore store(backupfolder::location(databaseName));
    const RestoreResult result = backuprestore::restore(databaseName, store, name);
    writeLine(out, QStringLiteral("Restored the backup %1 taken %2.")
                       .arg(result.restored.name, when(result.restored.taken)));
    // An empty name means that no backup of the replaced tables was kept, so there is none to tell
    // of.
    if (!result.keptAs.name.isEmpty())
        writeLine(
            out, QStringLiteral("The tables it replaced are kept as the backup %1.").arg(result.keptAs.name));
    // These notes belong to the copy of the replaced tables, not to the backup that was put back.
    writeNotes(result.keptAs, out);
    // The widths 16, 9 and 9 are repeated in the rows below and must change together with them.
    writeLine(out,
              QStringLiteral("%1 %2 %3")
                  .arg(QStringLiteral("TABLE").leftJustified(16), QStringLiteral("BEFORE").rightJustified(9),
                       QStringLiteral("AFTER").rightJustified(9)));
    for (const RestoreResult::Count &c : result.counts)
        writeLine(out, QStringLiteral("%1 %2 %3")
                           .arg(c.fileName.leftJustified(16), count(c.before).rightJustified(9),
                                count(c.after).rightJustified(9)));
    return 0;
}

} // namespace

QString usage()
{
    return QStringLiteral("  backup [FOLDER]       take a backup now, into FOLDER or the backup folder\n"
                          "  backups [FOLDER]      list the backups with their counts and sizes\n"
                          "  restore NAME          put a backup back, NAME as listed");
}

std::optional<int> run(const QString &databaseName, const QStringList &arguments, QIODevice &out,
                       QIODevice &err)
{
    // value() gives an empty string for an argument that is absent, so an empty command line
    // matches nothing here, and a missing FOLDER below means the usual folder.
    const QString command = arguments.value(0);
    try {
        if (command == u"backup" && arguments.size() <= 2)
            return backup(databaseName, arguments.value(1), out);
        if (command == u"backups" && arguments.size() <= 2)
            return list(databaseName, arguments.value(1), out);
        if (command == u"restore" && arguments.size() == 2)
            return restore(databaseName, arguments.at(1), out);
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
    // A known command word with the wrong number of arguments also ends here.
    return std::nullopt;
}

} // namespace tivelmar::dbtool::backupcommands
