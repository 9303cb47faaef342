/*
 * Creates a table file and fills it from a second thread: the constructor makes the file and the
 * INSERT text, add() queues batches, and run() writes them in one transaction that it commits only
 * after finish() is called. One mutex guards the queue, the flags and the stored failure, and one
 * condition variable wakes both sides. An error in the thread is stored and thrown again in the
 * caller by add() or finish(). Call finish() once, after the last add(); destroying the object
 * without it drops the waiting batches and leaves the transaction uncommitted.
 */
#include "backup/tablefilewriter.h"

#include "backup/backuperror.h"
#include "engines/sqlite/databasesetup.h"
#include "engines/sqlite/recordkey.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

namespace tivelmar {

namespace {

// One more batch can be in memory besides these, as run() takes a batch off the queue before
// writing it.
constexpr std::size_t batchesWaiting = 2;

} // namespace

TableFileWriter::TableFileWriter(const QString &path, const TableSpec &spec)
{
    try {
        databasesetup::createTableFile(path, spec);
    } catch (const Exception &error) {
        throw EBackupError(error.message());
    }
    QStringList columns{quoteIdentifier(QString::fromLatin1(recordkey::columnName))};
    QStringList marks{QStringLiteral("?1")};
    for (const ColumnSpec &column : spec.columns) {
        columns.append(quoteIdentifier(column.name));
        // The key holds ?1, so the first column gets ?2: with two columns the list is ?1,?2,?3,
        // matching the order of values in a row.
        marks.append(u'?' + QString::number(marks.size() + 1));
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteIdentifier(spec.tableName), columns.join(u','), marks.join(u','));
    m_thread = std::thread(&TableFileWriter::run, this, path, insert, spec.tableName);
}

TableFileWriter::~TableFileWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
    // After finish() the thread is already joined, and joining it again would throw.
    if (m_thread.joinable())
        m_thread.join();
}

void TableFileWriter::rethrowFailure()
{
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void TableFileWriter::add(QList<QVariantList> rows)
{
    std::unique_lock lock(m_mutex);
    // A writer that has failed or ended takes no more batches, so waiting for room alone could
    // block the caller forever.
    m_changed.wait(lock, [this] { return m_batches.size() < batchesWaiting || m_failure || m_done; });
    rethrowFailure();
    m_batches.push_back(std::move(rows));
    lock.unlock();
    m_changed.notify_all();
}

void TableFileWriter::finish(qint64 highestKey)
{
    std::unique_lock lock(m_mutex);
    m_highestKey = highestKey;
    m_finishing = true;
    lock.unlock();
    m_changed.notify_all();
    m_thread.join();
    rethrowFailure();
}

void TableFileWriter::run(QString path, QString insert, QString tableName)
{
    try {
        SqliteConnection file(path, SqliteConnection::Mode::ReadWrite);
        // A page cache of 4 MB: rows come in key order (the table's pages are appended) and the
        // indexes are made by one sort at the end, so a larger cache buys little but memory.
        file.exec(QStringLiteral("PRAGMA cache_size = -4096"));
        file.exec(QStringLiteral("BEGIN"));
        // The secondary indexes are made again once every row is in: one sort instead of an index
        // kept up to date row by row.
        QStringList indexes;
        {
            // Indexes without SQL text are those SQLite makes itself for a constraint; they cannot
            // be dropped and stay. Names are gathered first because SQLite refuses a DROP while a
            // SELECT is still running.
            SqliteStatement found(file,
                                  QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                                 "AND sql IS NOT NULL AND tbl_name = ?1"));
            found.bind({tableName});
            QStringList names;
            while (found.step()) {
                names.append(found.text(0));
                indexes.append(found.text(1));
            }
            for (const QString &name : std::as_const(names))
                file.exec(QStringLiteral("DROP INDEX %1").arg(quoteIdentifier(name)));
        }
        SqliteStatement statement(file, insert);
        qint64 highestWritten = 0;
        while (true) {
            QList<QVariantList> batch;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_batches.empty() || m_finishing || m_abandoned; });
                // Tested before the queue, so that batches still waiting are not written when the
                // object is destroyed.
                if (m_abandoned)
                    return;
                if (m_batches.empty())
                    break; // finishing, and every batch is written
                batch = std::move(m_batches.front());
                m_batches.pop_front();
            }
            m_changed.notify_all();
            for (const QVariantList &row : std::as_const(batch)) {
                statement.bind(row, SqliteStatement::Bytes::Utf8Text);
                statement.step();
                statement.reset();
                highestWritten = qMax(highestWritten, row.value(0).toLongLong());
            }
        }
        for (const QString &index : std::as_const(indexes))
            file.exec(index);
        // Keys given to records deleted since are not given out again by a restored table either.
        const qint64 highest = qMax(highestWritten, m_highestKey);
        if (highest > 0)
            file.setKeyCounter(tableName, highest);
        file.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept here for
        // the caller.
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

} // namespace tivelmar
