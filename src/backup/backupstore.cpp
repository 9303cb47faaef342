#include "backup/backupstore.h"

#include "backup/backuperror.h"
#include "backup/backupfolderlock.h"
#include "backup/backupleftovers.h"
#include "backup/restoredrows.h"
#include "backup/tablefilerestore.h"
#include "backup/tablesnapshot.h"
#include "core/diskspace.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/tablefilecheck.h"
#include "storage/filemodes.h"
#include "storage/tableschemas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tivelmar {

namespace {

const QString nameFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString partialSuffix = QStringLiteral(".partial");
constexpr int manifestFormat = 1;

// Makes what was written survive a power cut before the rename that publishes it.
void syncPath(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

QByteArray checksum(const QString &path, const std::stop_token &stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EBackupError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        if (stop.stop_requested())
            throw EBackupStopped();
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            throw EBackupError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
    }
    return hash.result().toHex();
}

void removeTree(const QString &path)
{
    QDir(path).removeRecursively();
}

// A copy read back as a restore will read it, counting its records on the way: what a restore
// refuses fails the backup, so that no backup counts as made that cannot be put back; what it would
// put back otherwise than stored is noted. The tables kept before a restore are kept whatever they
// hold (they are all that is left of what the restore replaces), the refusal noted.
qint64 readBack(SqliteConnection &copy, const TableSpec &spec, const QString &path, bool readsValues,
                bool keepAsFound, QStringList &notes)
{
    try {
        tablefilerestore::checkOpensAsTheProgram(path, spec);
        if (!readsValues)
            return copy.rowCount(spec.tableName);
        RestoredRows rows(copy, spec, RestoredRows::Reading::VerdictOnly);
        qint64 count = 0;
        while (rows.next())
            ++count;
        if (rows.changedValues() > 0)
            notes.append(QStringLiteral("%1: a restore puts %2 value(s) back otherwise than they are stored, "
                                        "the first: %3")
                             .arg(spec.fileName)
                             .arg(rows.changedValues())
                             .arg(rows.firstChange()));
        return count;
    } catch (const EBackupStopped &) {
        throw;
    } catch (const EBackupError &refused) {
        // The copy goes with the backup that is not made: the file is named by its name alone.
        const QString why = QString(refused.message()).replace(path, spec.fileName);
        if (!keepAsFound)
            throw EBackupError(
                QStringLiteral("The backup was not made, as a restore would refuse it: %1").arg(why));
        notes.append(QStringLiteral("%1: a restore of this backup refuses it: %2").arg(spec.fileName, why));
        return copy.rowCount(spec.tableName);
    }
}

} // namespace

BackupStore::BackupStore(QString folder, Clock clock)
    : m_folder(QDir::cleanPath(std::move(folder)))
    , m_clock(std::move(clock))
{}

QDateTime BackupStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool BackupStore::isBackupName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}(_\\d+)?$"));
    return pattern.match(name).hasMatch();
}

QString BackupStore::manifestFileName()
{
    return QStringLiteral("backup.json");
}

std::optional<BackupEntry> BackupStore::read(const QString &path)
{
    QFile file(QDir(path).filePath(manifestFileName()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    const std::optional<BackupKind> kind = backupkinds::fromName(manifest.value(u"kind").toString());
    BackupEntry entry;
    entry.name = QFileInfo(path).fileName();
    entry.path = QDir::cleanPath(path);
    entry.taken = QDateTime::fromString(manifest.value(u"taken").toString(), Qt::ISODate);
    if (manifest.value(u"format").toInt() != manifestFormat || !kind || !entry.taken.isValid())
        return std::nullopt;
    entry.kind = *kind;
    for (const QJsonValue &value : manifest.value(u"tables").toArray()) {
        const QJsonObject table = value.toObject();
        BackupTable t{table.value(u"file").toString(),
                      qint64(table.value(u"rows").toDouble(-1)),
                      qint64(table.value(u"bytes").toDouble(-1)),
                      table.value(u"blake2b").toString().toLatin1(),
                      table.value(u"damaged").toBool(),
                      table.value(u"problem").toString(),
                      table.value(u"notes").toVariant().toStringList()};
        // A file missing or of another size than recorded: the backup is not complete.
        const QFileInfo info(QDir(path).filePath(t.fileName));
        if (t.fileName.isEmpty() || t.fileName.contains(u'/') || !info.isFile() || info.size() != t.bytes)
            return std::nullopt;
        entry.tables.append(t);
    }
    if (entry.tables.isEmpty())
        return std::nullopt;
    return entry;
}

QList<BackupEntry> BackupStore::list() const
{
    QList<BackupEntry> entries;
    const QStringList names = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (isBackupName(name))
            if (std::optional<BackupEntry> entry = read(QDir(m_folder).filePath(name)))
                entries.append(*entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BackupEntry &a, const BackupEntry &b) { return a.taken < b.taken; });
    return entries;
}

std::optional<BackupEntry> BackupStore::find(const QString &nameOrPath) const
{
    if (isBackupName(nameOrPath))
        if (std::optional<BackupEntry> entry = read(QDir(m_folder).filePath(nameOrPath)))
            return entry;
    if (nameOrPath.contains(u'/') && QFileInfo(nameOrPath).isDir() && !nameOrPath.endsWith(partialSuffix))
        return read(nameOrPath);
    return std::nullopt;
}

std::shared_ptr<BackupFolderLock> BackupStore::hold()
{
    if (std::shared_ptr<BackupFolderLock> held = m_held.lock())
        return held;
    if (!filemodes::makeFolder(m_folder))
        throw EBackupError(QStringLiteral("The backup folder %1 cannot be made: %2")
                               .arg(m_folder, diskspace::folderFailure(m_folder)));
    auto held = std::make_shared<BackupFolderLock>(m_folder);
    // Only the holder of the lock writes here, so any temporary folder left is of an operation
    // whose program died.
    backupleftovers::remove(m_folder);
    m_held = held;
    return held;
}

QString BackupStore::freeName(const QDateTime &taken) const
{
    const QString base = taken.toString(nameFormat);
    QString name = base;
    for (int n = 2; QFileInfo::exists(QDir(m_folder).filePath(name)) ||
                    QFileInfo::exists(QDir(m_folder).filePath(name + partialSuffix));
         ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

BackupEntry BackupStore::make(TableSnapshotSource &source, BackupKind kind, std::stop_token stop,
                              const Progress &progress)
{
    const std::shared_ptr<BackupFolderLock> held = hold();

    BackupEntry entry;
    entry.taken = now();
    entry.kind = kind;
    entry.name = freeName(entry.taken);
    entry.path = QDir(m_folder).filePath(entry.name);
    const QString partial = entry.path + partialSuffix;
    if (!filemodes::makeFolder(partial))
        throw EBackupError(QStringLiteral("The backup folder %1 cannot be written: %2")
                               .arg(m_folder, diskspace::folderFailure(partial)));

    // The source holds one moment of its tables from here to the end of the copy.
    struct SourceMoment {
        TableSnapshotSource &source;
        ~SourceMoment() { source.endBackup(); }
    };
    try {
        source.beginBackup();
        const SourceMoment moment{source};
        QJsonArray tables;
        for (const TableSpec &spec : tableschemas::all()) {
            if (!source.hasTable(spec))
                continue;
            const QString target = QDir(partial).filePath(spec.fileName);
            BackupTable table = copyAndCheck(source, spec, target, stop, kind == BackupKind::BeforeRestore);
            QJsonObject recorded{{QStringLiteral("file"), table.fileName},
                                 {QStringLiteral("rows"), double(table.rows)},
                                 {QStringLiteral("bytes"), double(table.bytes)},
                                 {QStringLiteral("blake2b"), QString::fromLatin1(table.checksum)}};
            if (table.damaged) {
                recorded.insert(QStringLiteral("damaged"), true);
                recorded.insert(QStringLiteral("problem"), table.problem);
            }
            if (!table.notes.isEmpty())
                recorded.insert(QStringLiteral("notes"), QJsonArray::fromStringList(table.notes));
            tables.append(recorded);
            entry.tables.append(table);
            if (progress)
                progress(spec.fileName);
        }
        if (entry.tables.isEmpty())
            throw EBackupError(QStringLiteral("There is no table to back up in %1").arg(source.describe()));
        if (stop.stop_requested())
            throw EBackupStopped();

        QFile manifest(QDir(partial).filePath(manifestFileName()));
        const QJsonObject content{
            {QStringLiteral("format"), manifestFormat},
            {QStringLiteral("taken"),
             entry.taken.toOffsetFromUtc(entry.taken.offsetFromUtc()).toString(Qt::ISODate)},
            {QStringLiteral("kind"), backupkinds::name(kind)},
            {QStringLiteral("tables"), tables}};
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(QJsonDocument(content).toJson()) < 0 ||
            !manifest.flush())
            throw EBackupError(
                QStringLiteral("Cannot write %1: %2")
                    .arg(manifest.fileName(),
                         diskspace::writeFailure(manifest.fileName(), manifest.errorString())));
        manifest.close();
        // Every file, as the engines made it, is given the access the folder allows.
        filemodes::restrictTree(partial);
        syncPath(manifest.fileName());
        syncPath(partial);
        if (!QDir().rename(partial, entry.path))
            throw EBackupError(QStringLiteral("Cannot rename %1 to %2").arg(partial, entry.name));
        syncPath(m_folder);
    } catch (...) {
        removeTree(partial);
        throw;
    }
    return entry;
}

BackupTable BackupStore::copyAndCheck(TableSnapshotSource &source, const TableSpec &spec,
                                      const QString &target, std::stop_token stop, bool keepAsFound)
{
    BackupTable table{spec.fileName, 0, 0, {}, false, {}, {}};
    try {
        source.snapshot(spec, target, stop);
        table.bytes = QFileInfo(target).size();
        // The checksum reads the file while SQLite checks it: the two share the disk cache. The
        // copy goes to the disk meanwhile (it is written without syncs), before the backup is
        // published.
        std::future<void> synced = std::async(std::launch::async, syncPath, target);
        std::future<QByteArray> sum = std::async(std::launch::async, checksum, target, stop);
        // Read back as a restore will, on a connection of its own beside the check: the two share
        // the disk cache, and what the check finds is told first.
        std::future<qint64> readingBack =
            std::async(std::launch::async, [&target, &spec, &stop, &table, keepAsFound,
                                            readsValues = source.restoreReadsValues()] {
                SqliteConnection copy(target, SqliteConnection::Mode::ReadOnly);
                copy.watch(stop, throwBackupStopped);
                return readBack(copy, spec, target, readsValues, keepAsFound, table.notes);
            });
        {
            // The copy was just written page by page by SQLite itself: the quick check reads every
            // page and record of it (a damaged source shows there) at a third of the full check's
            // cost; restore runs the full one before it trusts a backup.
            SqliteConnection copy(target, SqliteConnection::Mode::ReadOnly);
            copy.watch(stop, throwBackupStopped);
            copy.checkIntegrity(SqliteConnection::Check::Quick);
            if (copy.singleTable() != spec.tableName)
                throw EBackupError(
                    QStringLiteral("%1 does not hold the table %2").arg(target, spec.tableName));
        }
        table.rows = readingBack.get();
        table.checksum = sum.get();
        synced.get();
        return table;
    } catch (const EBackupStopped &) {
        throw;
    } catch (const ESqliteError &error) {
        if (!keepAsFound && error.damagedFile())
            throw EBackupTableDamaged(error.message(), spec.fileName);
        if (!keepAsFound)
            throw;
        table.problem = error.message();
    } catch (const Exception &error) {
        if (!keepAsFound)
            throw;
        table.problem = error.message();
    }
    // Before a restore, whatever the table holds is kept, sound or not.
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    try {
        source.copyAsFound(spec, target);
    } catch (const Exception &error) {
        throw EBackupError(QStringLiteral("%1 (%2)").arg(error.message(), table.problem));
    }
    table.damaged = true;
    table.rows = -1;
    table.bytes = QFileInfo(target).size();
    table.checksum = checksum(target, stop);
    return table;
}

backuprotation::Verdict BackupStore::rotate(const QString &keep, const backuprotation::Policy &policy)
{
    const std::shared_ptr<BackupFolderLock> held = hold();
    backuprotation::Verdict verdict = backuprotation::judge(list(), now(), keep, policy);
    for (const QString &name : std::as_const(verdict.expired))
        backupleftovers::removeBackup(m_folder, name);
    return verdict;
}

void BackupStore::verify(const BackupEntry &entry, std::stop_token stop, bool quick)
{
    const auto problemWith = [&entry, &stop, quick](const TableSpec &spec) -> QString {
        const BackupTable *table = entry.table(spec.fileName);
        if (!table)
            return QStringLiteral("it holds no %1").arg(spec.fileName);
        if (table->damaged)
            return QStringLiteral("%1 was kept as it was found, damaged (%2)")
                .arg(table->fileName, table->problem);
        const QString path = QDir(entry.path).filePath(table->fileName);
        if (QFileInfo(path).size() != table->bytes)
            return QStringLiteral("%1 is not of the size it was written with").arg(table->fileName);
        std::future<QByteArray> sum = std::async(std::launch::async, checksum, path, stop);
        // Waited for however the check ends: the checksum's thread reads the same file.
        const auto sumFirst = [&sum, &table]() -> QString {
            try {
                if (sum.get() != table->checksum)
                    return QStringLiteral("%1 has changed since it was written: it is damaged")
                        .arg(table->fileName);
            } catch (const EBackupStopped &) {
                throw;
            } catch (const Exception &error) {
                return error.message();
            }
            return {};
        };
        try {
            std::optional<SqliteConnection> copy;
            try {
                tablefilecheck::checkHeader(path);
                copy.emplace(path, SqliteConnection::Mode::ReadOnly);
                copy->watch(stop, throwBackupStopped);
                copy->checkIntegrity(quick ? SqliteConnection::Check::Quick : SqliteConnection::Check::Full);
            } catch (const EBackupStopped &) {
                throw;
            } catch (const Exception &) {
                // A changed byte is named as such before what SQLite makes of it.
                if (const QString changed = sumFirst(); !changed.isEmpty())
                    return changed;
                throw;
            }
            if (const QString changed = sumFirst(); !changed.isEmpty())
                return changed;
            if (copy->singleTable() != spec.tableName)
                return QStringLiteral("%1 does not hold the table %2").arg(table->fileName, spec.tableName);
            if (copy->rowCount(spec.tableName) != table->rows)
                return QStringLiteral("%1 holds another number of records than it was written with")
                    .arg(table->fileName);
        } catch (const EBackupStopped &) {
            throw;
        } catch (const Exception &error) {
            return error.message();
        }
        return {};
    };
    for (const TableSpec &spec : tableschemas::all())
        if (spec.addedLater && !entry.table(spec.fileName))
            continue; // taken before the table existed: a restore leaves it as it is
        else if (const QString problem = problemWith(spec); !problem.isEmpty())
            throw EBackupError(
                QStringLiteral("The backup %1 cannot be restored: %2").arg(entry.name, problem));
}

} // namespace tivelmar
